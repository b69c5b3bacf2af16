#include "tests/support/platform_loopback.h"

#include <stdexcept>

namespace test {

Address Loopback(int family, std::uint16_t port) {
    Address address;
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address.record);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        v6.sin6_port = htons(port);
        address.length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address.record);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(port);
        address.length = sizeof v4;
    }
    return address;
}

BoundSocket::BoundSocket(int family, int type) : handle(platform::OpenSocket(family, type, 0)) {
    const Address address = Loopback(family);
    if (handle == INVALID_SOCKET ||
        platform::BindSocket(handle, address.Raw(), address.length) == SOCKET_ERROR) {
        throw std::runtime_error("cannot bind a loopback socket");
    }
}

BoundSocket::~BoundSocket() {
    if (handle != INVALID_SOCKET) {
        closesocket(handle);
    }
}

Address LocalAddress(SOCKET handle) {
    Address address;
    address.length = sizeof address.record;
    if (platform::LocalAddressOf(handle, reinterpret_cast<sockaddr*>(&address.record),
                                 &address.length) == SOCKET_ERROR) {
        throw std::runtime_error("cannot read a socket's address");
    }
    return address;
}

Address BoundSocket::Local() const {
    return LocalAddress(handle);
}

void BoundSocket::Listen(int backlog) const {
    if (platform::ListenOnSocket(handle, backlog) == SOCKET_ERROR) {
        throw std::runtime_error("cannot listen");
    }
}

void BoundSocket::AcceptAndClose() const {
    const SOCKET accepted = platform::AcceptOnSocket(handle, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) {
        throw std::runtime_error("cannot accept");
    }
    closesocket(accepted);
}

}  // namespace test
