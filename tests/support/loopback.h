#pragma once

// Loopback sockets, addresses and descriptor checks, made with the raw calls
// so that they do not lean on the class under test. No GoogleTest here: the
// benchmarks use these peers too.
#include <cstdint>
#include <utility>

#include "tests/support/endpoint.h"

namespace test {

Endpoint LocalEndpoint(int fd);
Endpoint PeerEndpoint(int fd);

// Owns one raw descriptor.
class Descriptor {
  public:
    explicit Descriptor(int owned = -1) : fd(owned) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    int Get() const { return fd; }

  private:
    int fd;
};

// A socket bound to the loopback address of `family`.
Descriptor LoopbackSocket(int family, int type, std::uint16_t port = 0);
Descriptor LoopbackListener(int family, int backlog = 8);

// A listener whose accept queue is full: Linux drops further connection
// requests without an answer, so a connect to it neither succeeds nor fails.
class SilentPeer {
  public:
    explicit SilentPeer(int family);
    const Endpoint& Address() const { return address; }
    // Takes the queued connection, so that the next request is answered.
    void MakeRoom();

  private:
    Descriptor listener;
    Descriptor filler;
    Endpoint address;
};

bool IsOpenDescriptor(int fd);
bool IsNonBlocking(int fd);
// The descriptors this process holds, counted in /proc/self/fd.
int OpenDescriptorCount();

}  // namespace test
