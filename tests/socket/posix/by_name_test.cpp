// Do sending and connecting by host name reach the hosts file's addresses as documented?
// Linux only: names from the hosts file of a private namespace (unshare).
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/support/case_name.h"
#include "tests/support/sockets.h"
#include "tests/support/test_hosts.h"

namespace {

using test::ErrorOf;

// The next datagram waiting on `s`, or "(none)" when none came within 100 ms.
std::string NextDatagram(const test::Descriptor& s) {
    pollfd entry{s.Get(), POLLIN, 0};
    // A time-out gives 0 and a failed poll gives -1; both are reported as "(none)".
    if (poll(&entry, 1, 100) != 1) {
        return "(none)";
    }
    char buffer[64];
    const ssize_t length = recv(s.Get(), buffer, sizeof buffer, 0);
    // An empty datagram gives an empty string, which stays distinct from "(none)". Anything longer
    // than the 64-byte buffer is cut.
    return length < 0 ? "(error)" : std::string(buffer, static_cast<std::size_t>(length));
}

class ToLoopback : public testing::TestWithParam<test::FamilyCase> {
  protected:
    int Family() const { return GetParam().family; }
};

TEST_P(ToLoopback, SendToAndSendToHostSendOneDatagramEach) {
    const test::Descriptor receiver = test::LoopbackSocket(Family(), SOCK_DGRAM);
    const test::Endpoint to = test::LocalEndpoint(receiver.Get());
    CWSocket s;
    s.Open(true, Family() == AF_INET6);
    EXPECT_EQ(s.SendTo("abc", 3, to.Address(), to.length, 0), 3);
    EXPECT_EQ(NextDatagram(receiver), "abc");
    // The address is listed once per socket type; the first listing takes it.
    EXPECT_EQ(s.SendToHost("hello", 5, to.Port(), GetParam().loopback, 0), 5);
    EXPECT_EQ(NextDatagram(receiver), "hello");
    // Had the loop gone on after its first success, a second "hello" would be waiting here. This
    // check costs the full 100 ms wait.
    EXPECT_EQ(NextDatagram(receiver), "(none)");
}

TEST_P(ToLoopback, ConnectByNameConnectsTheSocketItHas) {
    const test::Descriptor listener = test::LoopbackListener(Family());
    const std::uint16_t port = test::LocalEndpoint(listener.Get()).Port();
    CWSocket s;
    s.Open(false, Family() == AF_INET6);
    // Noted before the call, to show that connecting by name uses this socket and does not replace
    // it with a new one.
    const SOCKET held = s.Handle();
    s.ConnectByName(GetParam().loopback, std::to_string(port).c_str());
    EXPECT_EQ(s.Handle(), held);
    EXPECT_EQ(test::PeerEndpoint(s.Handle()).Port(), port);
}

INSTANTIATE_TEST_SUITE_P(Loopback, ToLoopback, test::kLoopbackFamilies, test::CaseName());

TEST(ConnectByNameOf, AClosedObjectFailsEveryAttempt) {
    CWSocket s;
    // The host is numeric and resolves without a hosts file, so the error comes from the attempts
    // on an object that holds no socket.
    EXPECT_EQ(ErrorOf([&] { s.ConnectByName("127.0.0.1", "9"); }), WSAENOTSOCK);
    EXPECT_FALSE(s.IsOpen());
}

// Names whose first address is IPv6 and whose second is IPv4.
class ToHostByName : public test::InTestHostsOnly {
  protected:
    void SetUp() override {
        // The base decides whether the test is skipped, so it must run first. A skip does not end
        // this function, hence the check before any name is looked up.
        InTestHostsOnly::SetUp();
        if (!IsSkipped()) {
            // With IPv4 listed first, the tests below would succeed at once and never pass over an
            // address.
            ASSERT_EQ(Resolve("dual.test").at(0).Family(), AF_INET6);
            ASSERT_EQ(Resolve("fail.test").at(0).Family(), AF_INET6);
        }
    }
};

TEST_F(ToHostByName, AnIpv4SocketPassesOverTheIpv6AddressAndSendsOnce) {
    const test::Descriptor receiver4 = test::LoopbackSocket(AF_INET, SOCK_DGRAM);
    const std::uint16_t port = test::LocalEndpoint(receiver4.Get()).Port();
    // Bound to the same port number as receiver4, so a datagram sent to either address of the name
    // would be seen.
    const test::Descriptor receiver6 = test::LoopbackSocket(AF_INET6, SOCK_DGRAM, port);
    CWSocket s;
    s.Open(true, false);
    EXPECT_EQ(s.SendToHost("one", 3, port, "dual.test", 0), 3);
    EXPECT_EQ(NextDatagram(receiver4), "one");
    EXPECT_EQ(NextDatagram(receiver4), "(none)");
    EXPECT_EQ(NextDatagram(receiver6), "(none)");
}

TEST_F(ToHostByName, WhenEveryAddressFailsTheLastErrorIsRaised) {
    CWSocket s;
    s.Open(true, false);
    // ::1 does not fit an IPv4 socket (10047); 192.0.2.1, last, has no route.
    EXPECT_EQ(ErrorOf([&] { s.SendToHost("x", 1, 9, "fail.test", 0); }), 10051);
    // Here the lookup itself fails, so there is no address to try and the resolver's error is the
    // one raised.
    EXPECT_EQ(ErrorOf([&] { s.SendToHost("x", 1, 9, "no-such.test", 0); }), 11001);
}

TEST_F(ToHostByName, ConnectByNamePassesOverAnAddressOfAnotherFamily) {
    const test::Descriptor listener = test::LoopbackListener(AF_INET);
    const std::uint16_t port = test::LocalEndpoint(listener.Get()).Port();
    CWSocket s;
    s.Open(false, false);
    s.ConnectByName("dual.test", std::to_string(port).c_str());
    EXPECT_EQ(test::PeerEndpoint(s.Handle()).Port(), port);

    CWSocket unrouted;
    unrouted.Open(false, false);
    EXPECT_EQ(ErrorOf([&] { unrouted.ConnectByName("fail.test", "9"); }), 10051);
    // Failing on every address leaves the caller's socket open, still to be closed by its owner.
    EXPECT_TRUE(unrouted.IsOpen());
}

TEST(ToHostByNameOf, NamesInTestHosts) {
    // The pattern must match the fixture's name, as the tests above are picked by it.
    test::ExpectPassingInTestHosts("ToHostByName.*");
}

}  // namespace
