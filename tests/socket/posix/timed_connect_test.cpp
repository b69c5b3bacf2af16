// Does the timed connect leave the blocking mode asked for, and no descriptor behind?
// Linux only: reads the non-blocking flag with fcntl and counts descriptors
// in /proc/self/fd; ../timed_connect_test.cpp holds the timed connect on both
// systems.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/support/case_name.h"
#include "tests/support/sockets.h"
#include "tests/support/test_hosts.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using test::ErrorOf;

class TimedConnect : public testing::TestWithParam<test::FamilyCase> {
  protected:
    int Family() const { return GetParam().family; }
    void OpenStream(CWSocket& s) const { s.Open(false, Family() == AF_INET6); }
};

TEST_P(TimedConnect, ConnectsAndLeavesBlockingModeAsAsked) {
    const test::Descriptor listener = test::LoopbackListener(Family());
    const test::Endpoint address = test::LocalEndpoint(listener.Get());
    for (const bool restoreBlocking : {false, true}) {
        SCOPED_TRACE(restoreBlocking ? "restoreBlocking" : "left non-blocking");
        CWSocket s;
        OpenStream(s);
        s.ConnectTimed(address.Address(), address.length, 2000, restoreBlocking);
        EXPECT_EQ(test::PeerEndpoint(s.Handle()).Port(), address.Port());
        EXPECT_EQ(test::IsNonBlocking(s.Handle()), !restoreBlocking);
        if (!restoreBlocking) {
            char byte;
            EXPECT_EQ(ErrorOf([&] { s.Receive(&byte, 1, 0); }), WSAEWOULDBLOCK);
        }
    }
}

TEST_P(TimedConnect, ARefusingPeerGivesItsOwnErrorNotATimeOut) {
    // Bound but never listening: the connection is refused.
    const test::Descriptor closedPort = test::LoopbackSocket(Family(), SOCK_STREAM);
    const test::Endpoint address = test::LocalEndpoint(closedPort.Get());
    CWSocket s;
    OpenStream(s);
    EXPECT_EQ(ErrorOf([&] { s.ConnectTimed(address.Address(), address.length, 2000, true); }),
              WSAECONNREFUSED);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_TRUE(test::IsNonBlocking(s.Handle()));  // only a made connection restores it
}

TEST_P(TimedConnect, ASilentPeerTimesOutAfterTheTimeOut) {
    const test::SilentPeer peer(Family());
    for (const std::uint32_t timeoutMs : {0u, 300u}) {
        SCOPED_TRACE(timeoutMs);
        CWSocket s;
        OpenStream(s);
        const auto start = Clock::now();
        EXPECT_EQ(ErrorOf([&] {
                      s.ConnectTimed(peer.Address().Address(), peer.Address().length, timeoutMs,
                                     true);
                  }),
                  WSAETIMEDOUT);
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, milliseconds(timeoutMs));
        EXPECT_LT(waited, milliseconds(timeoutMs + 500));
        EXPECT_TRUE(test::IsNonBlocking(s.Handle()));
    }
}

TEST_P(TimedConnect, AllBitsSetWaitsUntilTheAttemptCompletes) {
    test::SilentPeer peer(Family());
    // The dropped request is sent again (after about a second) once there is room.
    std::thread makeRoom([&] {
        std::this_thread::sleep_for(milliseconds(200));
        peer.MakeRoom();
    });
    CWSocket s;
    OpenStream(s);
    const auto start = Clock::now();
    EXPECT_EQ(ErrorOf([&] {
                  s.ConnectTimed(peer.Address().Address(), peer.Address().length, INFINITE, true);
              }),
              0);
    makeRoom.join();
    EXPECT_GE(Clock::now() - start, milliseconds(200));
    EXPECT_FALSE(test::IsNonBlocking(s.Handle()));
}

TEST_P(TimedConnect, ToHostByNumber) {
    const test::Descriptor listener = test::LoopbackListener(Family());
    const std::uint16_t port = test::LocalEndpoint(listener.Get()).Port();
    const char* host = Family() == AF_INET6 ? "::1" : "127.0.0.1";
    CWSocket s;
    s.ConnectToHostTimed(host, port, 2000, false, SOCK_STREAM);
    EXPECT_EQ(test::PeerEndpoint(s.Handle()).Port(), port);
    EXPECT_TRUE(test::IsNonBlocking(s.Handle()));

    // Every listing of the address (one per socket type) is refused in turn.
    const test::Descriptor closedPort = test::LoopbackSocket(Family(), SOCK_STREAM);
    const std::uint16_t refusing = test::LocalEndpoint(closedPort.Get()).Port();
    EXPECT_EQ(ErrorOf([&] { s.ConnectToHostTimed(host, refusing, 2000, true, SOCK_STREAM); }),
              WSAECONNREFUSED);
}

INSTANTIATE_TEST_SUITE_P(Loopback, TimedConnect, test::kLoopbackFamilies, test::CaseName());

TEST(TimedConnectOf, ADatagramSocketConnectsAtOnceEvenWithNoTime) {
    const test::Endpoint peer = test::LoopbackEndpoint(AF_INET, 9);
    CWSocket s;
    s.Open(true, false);
    s.ConnectTimed(peer.Address(), peer.length, 0, true);
    EXPECT_EQ(test::PeerEndpoint(s.Handle()).Port(), 9);
    EXPECT_FALSE(test::IsNonBlocking(s.Handle()));
}

TEST(TimedConnectOf, AClosedObjectFailsWithItsOwnError) {
    const test::Endpoint peer = test::LoopbackEndpoint(AF_INET, 9);
    CWSocket s;
    EXPECT_EQ(ErrorOf([&] { s.ConnectTimed(peer.Address(), peer.length, 100, true); }),
              WSAENOTSOCK);
}

// Each address of a name gets an attempt and a time-out of its own.
class TimedConnectByName : public test::InTestHostsOnly {};

TEST_F(TimedConnectByName, ASilentFirstAddressIsLeftForTheNext) {
    const auto entries = Resolve("dual.test");
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries[0].Family(), AF_INET6);
    // ::1 stays silent; 127.0.0.1 listens on the same port.
    const test::SilentPeer silent(AF_INET6);
    const std::uint16_t port = silent.Address().Port();
    const test::Descriptor listener = test::LoopbackSocket(AF_INET, SOCK_STREAM, port);
    ASSERT_EQ(listen(listener.Get(), 4), 0);

    CWSocket s;
    const auto start = Clock::now();
    s.ConnectToHostTimed("dual.test", port, 150, true, SOCK_STREAM);
    // ::1 is listed once per socket type, and each listing waits out its time.
    EXPECT_GE(Clock::now() - start, milliseconds(3 * 150));
    EXPECT_EQ(test::PeerEndpoint(s.Handle()).Family(), AF_INET);
    EXPECT_FALSE(test::IsNonBlocking(s.Handle()));
}

TEST_F(TimedConnectByName, WhenEveryAddressFailsTheLastErrorIsThrown) {
    const auto entries = Resolve("fail.test");
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries[0].Family(), AF_INET6);
    const int before = test::OpenDescriptorCount();
    CWSocket s;
    // ::1 refuses; 192.0.2.1, last, has no route.
    EXPECT_EQ(ErrorOf([&] { s.ConnectToHostTimed("fail.test", 9, 1000, true, SOCK_STREAM); }),
              10051);
    EXPECT_EQ(test::OpenDescriptorCount(), before + 1);  // the last attempt's socket alone
    s.Close();
    EXPECT_EQ(test::OpenDescriptorCount(), before);
}

TEST(TimedConnectOf, NamesInTestHosts) {
    test::ExpectPassingInTestHosts("TimedConnectByName.*");
}

}  // namespace
