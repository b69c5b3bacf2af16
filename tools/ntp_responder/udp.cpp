/*
 * Turns numeric address text into socket addresses and moves datagrams over non-blocking UDP
 * sockets bound to them. An address keeps its raw bytes and their length together, so the system
 * calls can read it or fill it in place. Receive hands back the sender's address, which SendTo
 * takes as the destination of the answer. Setup and unexpected receive errors are thrown, while a
 * failed send is returned as an errno value.
 */
#include "ntp_responder/udp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace ntp_responder {

std::optional<SocketAddress> SocketAddress::Parse(std::string_view text, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string host(text);
    const std::string service = std::to_string(port);
    // An empty host is refused before the lookup, and a failed lookup leaves no list to free.
    if (host.empty() || getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        return std::nullopt;
    }
    SocketAddress address;
    // Copied out before freeaddrinfo releases the result; sockaddr_storage has room for either
    // family.
    std::memcpy(&address.storage, found->ai_addr, found->ai_addrlen);
    address.length = found->ai_addrlen;
    freeaddrinfo(found);
    return address;
}

// The port is kept in network byte order. Any family but AF_INET6 is read as IPv4, so a
// default-constructed address reports port 0.
std::uint16_t SocketAddress::Port() const {
    if (Family() == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

void SocketAddress::SetPort(std::uint16_t port) {
    if (Family() == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(port);
    }
}

std::string SocketAddress::ToString() const {
    // The "?" keeps host a terminated string if getnameinfo fails without writing a name.
    char host[NI_MAXHOST] = "?";
    getnameinfo(Raw(), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    // Without brackets, ::1 with port 123 would read as ::1:123, itself a valid IPv6 address.
    const bool bracketed = Family() == AF_INET6;
    std::string text;
    text += bracketed ? "[" : "";
    text += host;
    text += bracketed ? "]:" : ":";
    text += std::to_string(Port());
    return text;
}

UdpSocket::UdpSocket(const SocketAddress& local) {
    // Closes what was opened: a constructor that throws runs no destructor.
    const auto fail = [this, &local](const char* call) {
        // Read before Close(), which may change errno.
        const int error = errno;
        Close();
        return std::system_error(error, std::generic_category(),
                                 std::string(call) + " " + local.ToString());
    };
    handle = socket(local.Family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        throw fail("socket");
    }
    if (local.Family() == AF_INET6) {
        // "::" must not also take the IPv4 port; a test that wants both runs two responders.
        const int on = 1;
        // Has to come before bind, since Linux refuses this option on a bound socket.
        if (setsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
            throw fail("setsockopt(IPV6_V6ONLY)");
        }
    }
    if (bind(handle, local.Raw(), local.Length()) != 0) {
        throw fail("bind");
    }
}

UdpSocket::~UdpSocket() {
    Close();
}

void UdpSocket::Close() {
    // The -1 makes a repeated call, or one after socket() failed, do nothing.
    if (handle >= 0) {
        close(handle);
        handle = -1;
    }
}

SocketAddress UdpSocket::LocalAddress() const {
    SocketAddress address;
    *address.LengthSlot() = SocketAddress::Capacity();
    // The length slot goes in as the room available and comes back as the address's real size.
    // After a bind to port 0, this is how the port the kernel picked becomes known.
    if (getsockname(handle, address.Raw(), address.LengthSlot()) != 0) {
        throw std::system_error(errno, std::generic_category(), "getsockname");
    }
    return address;
}

std::optional<UdpSocket::Datagram> UdpSocket::Receive(std::span<std::uint8_t> buffer) {
    for (;;) {
        // Made afresh on each pass, because recvfrom overwrites the length slot.
        Datagram datagram{0, {}};
        *datagram.peer.LengthSlot() = SocketAddress::Capacity();
        // MSG_TRUNC makes the result the datagram's real length, so a long request is
        // logged as long rather than as the size of our buffer.
        const ssize_t got = recvfrom(handle, buffer.data(), buffer.size(), MSG_TRUNC,
                                     datagram.peer.Raw(), datagram.peer.LengthSlot());
        if (got >= 0) {
            // May exceed the buffer: 3000 bytes arriving in a 2048-byte buffer give 3000, so
            // callers must cap it before using it as a count of bytes held.
            datagram.length = static_cast<std::size_t>(got);
            return datagram;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        // An ICMP error left over from an earlier reply belongs to that reply's client,
        // not to this socket; anything else means the socket itself is broken.
        if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH) {
            continue;
        }
        throw std::system_error(errno, std::generic_category(), "recvfrom");
    }
}

int UdpSocket::SendTo(const SocketAddress& peer, std::span<const std::uint8_t> bytes) {
    for (;;) {
        const ssize_t sent =
            sendto(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL, peer.Raw(), peer.Length());
        if (sent >= 0) {
            return 0;
        }
        // Only an interrupted call is repeated. A full send buffer comes back as EAGAIN instead of
        // being waited out, so one reply cannot stall the caller.
        if (errno != EINTR) {
            return errno;
        }
    }
}

}  // namespace ntp_responder
