#pragma once

// Loopback sockets for the tests that run on both systems, made with the
// platform layer's calls rather than the class under test.
#include <cstdint>
#include <utility>

#include "platform/sockets.h"

namespace test {

struct Address {
    sockaddr_storage record{};
    int length = 0;

    const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&record); }
};

// 127.0.0.1 or ::1, at `port`.
Address Loopback(int family, std::uint16_t port = 0);

// The address that `handle` is bound to.
Address LocalAddress(SOCKET handle);

// Owns one socket, made with platform::OpenSocket and bound to the loopback
// address of `family` at a port that the system picks.
class BoundSocket {
  public:
    BoundSocket(int family, int type);
    ~BoundSocket();
    BoundSocket(BoundSocket&& other) noexcept
        : handle(std::exchange(other.handle, INVALID_SOCKET)) {}
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    BoundSocket& operator=(BoundSocket&&) = delete;

    SOCKET Handle() const { return handle; }
    Address Local() const;
    void Listen(int backlog) const;
    // Takes one connection from the queue and closes it at once.
    void AcceptAndClose() const;

  private:
    SOCKET handle;
};

}  // namespace test
