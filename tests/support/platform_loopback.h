#pragma once

// Loopback sockets for the tests that run on both systems, made with the
// platform layer's calls rather than the class under test.
#include <cstdint>
#include <utility>

#include "platform/sockets.h"
#include "tests/support/endpoint.h"

namespace test {

// The address that `handle` is bound to.
Endpoint LocalAddress(SOCKET handle);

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
    Endpoint Local() const;
    void Listen(int backlog) const;
    // Takes one connection from the queue and closes it at once.
    void AcceptAndClose() const;

  private:
    SOCKET handle;
};

}  // namespace test
