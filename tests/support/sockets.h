#pragma once

// Loopback sockets, addresses and descriptor checks for the socket tests,
// made with the raw calls so that they do not lean on the class under test.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "socket/socket_exception.h"
#include "tests/support/error_of.h"

namespace test {

// The two loopback families, for tables of cases.
struct FamilyCase {
    const char* name;
    int family;
    const char* loopback;  // its numeric text

    // By name: gtest would otherwise print the padding bytes of a case.
    friend void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.name; }
};
inline const auto kLoopbackFamilies =
    testing::Values(FamilyCase{"Ipv4", AF_INET, "127.0.0.1"}, FamilyCase{"Ipv6", AF_INET6, "::1"});

struct Endpoint {
    sockaddr_storage record{};
    int length = 0;

    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&record); }
    sockaddr* Address() { return reinterpret_cast<sockaddr*>(&record); }
    int Family() const { return record.ss_family; }
    std::uint16_t Port() const;
    void SetPort(std::uint16_t port);
};

// 127.0.0.1 or ::1.
Endpoint LoopbackEndpoint(int family, std::uint16_t port = 0);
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

// Names with two addresses each, IPv6 listed first: dual.test is ::1 and
// 127.0.0.1; fail.test is ::1 and 192.0.2.1, which has no route in the
// namespace.
extern const char* const kTwoFamilyHosts;

// Tests that need the names above derive from this; they skip themselves
// outside the namespace that ExpectPassingInTestHosts starts.
class InTestHostsOnly : public testing::Test {
  protected:
    void SetUp() override;
    // The addresses that `name` resolves to for a stream socket, in order.
    static std::vector<Endpoint> Resolve(const char* name);
};

// Runs the tests that `filter` names once more inside a namespace with
// kTwoFamilyHosts, and expects `count` of them to pass there.
void ExpectPassingInTestHosts(const std::string& filter, int count);

}  // namespace test
