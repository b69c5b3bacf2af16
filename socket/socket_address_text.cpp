#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "platform/system_headers.h"
#include "socket/address_record.h"
#include "socket/socket.h"

namespace {

// The buffer that the peer, local and sender queries fill: room for an
// address of any family, zero where the query wrote nothing.
using QueryBuffer = sockaddr_storage;
static_assert(sizeof(QueryBuffer) == 128);

// Both families keep the port, in network order, in the 16 bits after the family.
std::uint32_t PortOf(const sockaddr* address) {
    static_assert(offsetof(sockaddr_in, sin_port) == offsetof(sockaddr_in6, sin6_port));
    std::uint16_t port = 0;
    std::memcpy(&port,
                reinterpret_cast<const unsigned char*>(address) + offsetof(sockaddr_in, sin_port),
                sizeof port);
    return platform::NetworkToHost16(port);
}

template <typename Query>
std::string AskedAddressText(Query query, SOCKET handle, std::uint32_t* portOut, int nameFlags) {
    QueryBuffer address{};
    int length = sizeof address;
    if (query(handle, AsAddress(address), &length) == SOCKET_ERROR) {
        CWSocket::ThrowError(0);
    }
    // The whole buffer's size, not the length reported: the record names its
    // own family, and getnameinfo reads no more than that family needs.
    return CWSocket::AddressTextOfLength(AsAddress(address), sizeof address, nameFlags, portOut);
}

}  // namespace

std::string CWSocket::AddressTextOfLength(const sockaddr* address, int addressLength, int nameFlags,
                                          std::uint32_t* portOut) {
    std::array<char, NI_MAXHOST> host{};
    const int result = platform::AddressToName(address, addressLength, host.data(),
                                               static_cast<std::uint32_t>(host.size()), nameFlags);
    if (result != 0) {
        ThrowError(0);
    }
    std::string text(host.data(), strnlen(host.data(), host.size()));
    if (portOut != nullptr) {
        *portOut = PortOf(address);
    }
    return text;
}

std::string CWSocket::AddressText(const sockaddr* address, int nameFlags, std::uint32_t* portOut) {
    switch (address->sa_family) {
        case AF_INET:
            return AddressTextOfLength(address, sizeof(sockaddr_in), nameFlags, portOut);
        case AF_INET6:
            return AddressTextOfLength(address, sizeof(sockaddr_in6), nameFlags, portOut);
        default:
            ThrowError(WSAEAFNOSUPPORT);
    }
}

std::string CWSocket::PeerAddressText(std::uint32_t* portOut, int nameFlags) const {
    return AskedAddressText(platform::PeerAddressOf, handle, portOut, nameFlags);
}

std::string CWSocket::LocalAddressText(std::uint32_t* portOut, int nameFlags) const {
    return AskedAddressText(platform::LocalAddressOf, handle, portOut, nameFlags);
}

int CWSocket::ReceiveFromText(void* buffer, int length, std::string& senderText,
                              std::uint32_t* portOut, int flags, int nameFlags) {
    QueryBuffer sender{};
    int senderLength = sizeof sender;
    const int received = ReceiveFrom(buffer, length, AsAddress(sender), &senderLength, flags);
    senderText = AddressTextOfLength(AsAddress(sender), sizeof sender, nameFlags, portOut);
    return received;
}
