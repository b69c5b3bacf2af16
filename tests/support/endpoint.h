#pragma once

// A socket address record, and the loopback one of a family, for the raw
// peers of the Linux tests and for the tests of both systems alike. It takes
// only the system's address types and byte-order calls, through the one
// header that names them for both systems, so it links nothing of the
// program.
#include <cstdint>

#include "platform/system_headers.h"

namespace test {

struct Endpoint {
    sockaddr_storage record{};
    int length = 0;

    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&record); }
    sockaddr* Address() { return reinterpret_cast<sockaddr*>(&record); }
    int Family() const { return record.ss_family; }
    // The port stands at the same place in both families' records.
    std::uint16_t Port() const {
        return ntohs(reinterpret_cast<const sockaddr_in&>(record).sin_port);
    }
    void SetPort(std::uint16_t port) {
        reinterpret_cast<sockaddr_in&>(record).sin_port = htons(port);
    }
};

// 127.0.0.1 or ::1, at `port`.
inline Endpoint LoopbackEndpoint(int family, std::uint16_t port = 0) {
    Endpoint endpoint;
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(endpoint.record);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        endpoint.length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(endpoint.record);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        endpoint.length = sizeof v4;
    }
    endpoint.SetPort(port);
    return endpoint;
}

}  // namespace test
