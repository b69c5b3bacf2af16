// Do binding and accepting take the address asked for and leave no descriptor behind?
// Linux only: counts descriptors in /proc/self/fd.
#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "socket/socket.h"
#include "tests/support/case_name.h"
#include "tests/support/sockets.h"

namespace {

using test::ErrorOf;

// Each test drives CWSocket through OpenBound or Accept, then asks the system what came of it:
// getsockopt for type and family, the endpoint helpers for addresses, the process's descriptors
// for leaks. Results therefore don't rest on the class's own account alone. SocketOption starts
// from 0, so a failed query matches none of the expected types or families. Failures are compared
// as Winsock numbers, although the sockets are Linux ones.
int SocketOption(SOCKET s, int option) {
    int value = 0;
    socklen_t length = sizeof value;
    getsockopt(s, SOL_SOCKET, option, &value, &length);
    return value;
}

// `family` is the argument given to OpenBound and `boundFamily` what the socket must end up with;
// they differ where a numeric bind address overrules the argument.
struct BoundCase {
    const char* name;
    const char* bindAddress;
    int socketType;
    int family;
    int boundFamily;
    const char* boundAddress;

    friend void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }
};

class OpenBound : public testing::TestWithParam<BoundCase> {};

TEST_P(OpenBound, BindsWhereTheBindAddressOrTheFamilySays) {
    const BoundCase& c = GetParam();
    CWSocket s;
    // Must be set before OpenBound, which takes the local address from it; left empty, the socket
    // gets the family's wildcard.
    s.bindAddress = c.bindAddress;
    s.OpenBound(0, c.socketType, c.family);
    EXPECT_EQ(SocketOption(s.Handle(), SO_TYPE), c.socketType);
    EXPECT_EQ(SocketOption(s.Handle(), SO_DOMAIN), c.boundFamily);
    std::uint32_t port = 0;
    EXPECT_EQ(s.LocalAddressText(&port, NI_NUMERICHOST), c.boundAddress);
    EXPECT_NE(port, 0u);  // port 0: the system picked one
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenBound,
    testing::Values(
        BoundCase{"Ipv4Wildcard", "", SOCK_STREAM, AF_INET, AF_INET, "0.0.0.0"},
        BoundCase{"Ipv6Wildcard", "", SOCK_DGRAM, AF_INET6, AF_INET6, "::"},
        BoundCase{"NumericIpv4", "127.0.0.1", SOCK_DGRAM, AF_INET, AF_INET, "127.0.0.1"},
        // The resolved entry decides the family, not the argument.
        BoundCase{"NumericIpv6WithFamilyIpv4", "::1", SOCK_DGRAM, AF_INET, AF_INET6, "::1"}),
    test::CaseName());

TEST(OpenBoundPort, AboveTheRangeOnlyTheLowBitsReachTheWildcardRecord) {
    std::uint16_t free = 0;
    {
        // The system picks a free port for the probe. The inner block closes it again before
        // OpenBound, which would otherwise find the port in use.
        const test::Descriptor probe = test::LoopbackSocket(AF_INET, SOCK_DGRAM);
        free = test::LocalEndpoint(probe.Get()).Port();
    }
    CWSocket s;
    // With 40000 free, this passes 105536, whose low 16 bits are 40000 again.
    s.OpenBound(0x10000u + free, SOCK_DGRAM, AF_INET);
    EXPECT_EQ(test::LocalEndpoint(s.Handle()).Port(), free);
}

TEST(OpenBoundPort, WithABindAddressTheWholeNumberGoesToTheResolver) {
    CWSocket s;
    s.bindAddress = "127.0.0.1";
    // Cut to 16 bits this would be the valid port 65535, so the error (WSATYPE_NOT_FOUND) shows
    // that nothing was cut.
    EXPECT_EQ(ErrorOf([&] { s.OpenBound(0xFFFFFFFFu, SOCK_DGRAM, AF_INET); }), 10109);
    EXPECT_FALSE(s.IsOpen());
}

TEST(OpenBoundFailure, AnotherFamilyOpensNothing) {
    CWSocket s;
    const int before = test::OpenDescriptorCount();
    // Linux can open AF_UNIX datagram sockets, so this WSAEAFNOSUPPORT comes from the class and
    // not from the system.
    EXPECT_EQ(ErrorOf([&] { s.OpenBound(0, SOCK_DGRAM, AF_UNIX); }), 10047);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(test::OpenDescriptorCount(), before);
}

TEST(OpenBoundFailure, AFailedBindKeepsTheSocketForCloseToRelease) {
    CWSocket s;
    s.bindAddress = "192.0.2.1";  // not an address of this machine
    EXPECT_EQ(ErrorOf([&] { s.OpenBound(0, SOCK_DGRAM, AF_INET); }), 10049);
    EXPECT_TRUE(s.IsOpen());
}

class AcceptInto : public testing::TestWithParam<test::FamilyCase> {};

TEST_P(AcceptInto, ATargetThatHeldASocketClosesItFirst) {
    const int family = GetParam().family;
    CWSocket listener;
    listener.bindAddress = GetParam().loopback;
    listener.OpenBound(0, SOCK_STREAM, family);
    listener.Listen(4);
    const test::Endpoint server = test::LocalEndpoint(listener.Handle());
    const test::Descriptor client(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The kernel completes the connection into the listener's queue, so one thread can connect
    // first and accept afterwards.
    ASSERT_EQ(connect(client.Get(), server.Address(), static_cast<socklen_t>(server.length)), 0);

    CWSocket target;
    target.Open(true, false);
    const SOCKET old = target.Handle();
    test::Endpoint from;
    // Accept reads the room available from this length and replaces it with the size of the
    // address written.
    from.length = sizeof from.record;
    listener.Accept(target, from.Address(), &from.length);

    // Holds only if the old socket is closed after the new one exists: closed earlier, its number
    // would be the lowest free one and be handed out again.
    EXPECT_FALSE(test::IsOpenDescriptor(old));
    const test::Endpoint clientEnd = test::LocalEndpoint(client.Get());
    EXPECT_EQ(test::PeerEndpoint(target.Handle()).Port(), clientEnd.Port());
    EXPECT_EQ(from.Port(), clientEnd.Port());
    EXPECT_EQ(from.length, clientEnd.length);
    EXPECT_TRUE(listener.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Loopback, AcceptInto, test::kLoopbackFamilies, test::CaseName());

TEST(AcceptFailure, LeavesTheTargetsSocketInPlace) {
    CWSocket notListening;
    notListening.OpenBound(0, SOCK_STREAM, AF_INET);
    CWSocket target;
    target.Open(true, false);
    const SOCKET held = target.Handle();
    // WSAEINVAL arrives before the target is touched; the null pointers mean that the peer's
    // address isn't wanted.
    EXPECT_EQ(ErrorOf([&] { notListening.Accept(target, nullptr, nullptr); }), 10022);
    EXPECT_EQ(target.Handle(), held);
    EXPECT_TRUE(test::IsOpenDescriptor(held));
}

}  // namespace
