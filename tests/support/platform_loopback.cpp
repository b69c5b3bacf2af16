/*
 * Gives tests a bound loopback socket through the platform layer and turns its error returns into
 * std::runtime_error. The constructor binds to port 0, so a client learns the real port from
 * Local, and Listen has to come before AcceptAndClose.
 */
#include "tests/support/platform_loopback.h"

#include <stdexcept>

namespace test {

BoundSocket::BoundSocket(int family, int type) : handle(platform::OpenSocket(family, type, 0)) {
    const Endpoint address = LoopbackEndpoint(family);
    if (handle == INVALID_SOCKET ||
        platform::BindSocket(handle, address.Address(), address.length) == SOCKET_ERROR) {
        throw std::runtime_error("cannot bind a loopback socket");
    }
}

BoundSocket::~BoundSocket() {
    // A moved-from BoundSocket holds INVALID_SOCKET, so the socket is closed once, by its last
    // owner.
    if (handle != INVALID_SOCKET) {
        platform::CloseSocket(handle);
    }
}

Endpoint LocalAddress(SOCKET handle) {
    Endpoint address;
    // Tells the call how much room the record has; the call gets a pointer to it to store the
    // address's real length.
    address.length = sizeof address.record;
    if (platform::LocalAddressOf(handle, address.Address(), &address.length) == SOCKET_ERROR) {
        throw std::runtime_error("cannot read a socket's address");
    }
    return address;
}

Endpoint BoundSocket::Local() const {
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
    platform::CloseSocket(accepted);
}

}  // namespace test
