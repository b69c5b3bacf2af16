/*
 * Builds loopback peers from raw POSIX calls and throws std::runtime_error when a setup step
 * fails. The sockets made here go straight into a Descriptor, so they are closed on such a throw
 * too. SilentPeer adds to a listener one connection that stays queued until MakeRoom accepts it.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace test {
namespace {

Endpoint AskEndpoint(int (*query)(int, sockaddr*, socklen_t*), int fd) {
    Endpoint endpoint;
    // Goes in as the room in the record and comes back as the size of the address, which differs
    // between IPv4 and IPv6.
    socklen_t length = sizeof endpoint.record;
    if (query(fd, endpoint.Address(), &length) != 0) {
        throw std::runtime_error("cannot read a socket's address");
    }
    endpoint.length = static_cast<int>(length);
    return endpoint;
}

}  // namespace

Endpoint LocalEndpoint(int fd) {
    return AskEndpoint(getsockname, fd);
}

Endpoint PeerEndpoint(int fd) {
    return AskEndpoint(getpeername, fd);
}

Descriptor::~Descriptor() {
    // A moved-from Descriptor holds -1 and closes nothing.
    if (fd >= 0) {
        close(fd);
    }
}

Descriptor LoopbackSocket(int family, int type, std::uint16_t port) {
    Descriptor s(socket(family, type | SOCK_CLOEXEC, 0));
    const Endpoint address = LoopbackEndpoint(family, port);
    if (s.Get() < 0 ||
        bind(s.Get(), address.Address(), static_cast<socklen_t>(address.length)) != 0) {
        throw std::runtime_error("cannot bind a loopback socket");
    }
    return s;
}

Descriptor LoopbackListener(int family, int backlog) {
    Descriptor s = LoopbackSocket(family, SOCK_STREAM);
    if (listen(s.Get(), backlog) != 0) {
        throw std::runtime_error("cannot listen");
    }
    return s;
}

// Members are initialised in declaration order, so the address is read from a listener already
// bound and carries the port that the system picked.
SilentPeer::SilentPeer(int family)
    : listener(LoopbackListener(family, 0)),
      filler(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      address(LocalEndpoint(listener.Get())) {
    // With a backlog of 0 the queue holds one connection; this one fills it.
    if (connect(filler.Get(), address.Address(), static_cast<socklen_t>(address.length)) != 0) {
        throw std::runtime_error("cannot fill the accept queue");
    }
}

void SilentPeer::MakeRoom() {
    close(accept(listener.Get(), nullptr, nullptr));
}

bool IsOpenDescriptor(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

bool IsNonBlocking(int fd) {
    return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
}

int OpenDescriptorCount() {
    // With only descriptors 0, 1 and 2 open, the walk sees four entries and the result is 3.
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    // The iterator holds one descriptor of its own while it reads.
    return static_cast<int>(std::distance(begin(entries), end(entries))) - 1;
}

}  // namespace test
