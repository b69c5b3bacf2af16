#pragma once

// IPv4 loopback records as the POSIX calls take them, for the Linux-only
// socket tests that address the class's descriptors directly.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "socket/socket.h"  // SOCKET

namespace test {

inline sockaddr_in Loopback4(std::uint16_t port = 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The port that `s` is bound to, in host order.
inline std::uint16_t LocalPort(SOCKET s) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

inline const sockaddr* Raw(const auto& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

}  // namespace test
