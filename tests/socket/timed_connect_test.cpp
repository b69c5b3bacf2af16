// Does the timed connect end the same way, with the same number, on both systems?
// The timed connect on loopback, on both systems: the same outcome and the
// same number from the Linux and the Windows build. posix/timed_connect_test.cpp
// checks the descriptors left behind on Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/socket/on_loopback.h"
#include "tests/socket/stream_to_listener.h"
#include "tests/support/error_of.h"
#include "tests/support/platform_loopback.h"

namespace {

using test::ErrorOf;
using test::OnLoopback;

// A listener whose queue is full: the host's kernel (Linux; under Wine, too,
// whose sockets are the host's) drops further connection requests without an
// answer, so an attempt neither succeeds nor fails until there is room.
class SilentPeer {
  public:
    // With a backlog of 0 the queue holds one connection, which fills it.
    explicit SilentPeer(int family) : queued(family, 0) {}
    const test::Endpoint& Address() const { return queued.address; }
    // Takes the queued connection, so that the next request is answered.
    void MakeRoom() const { queued.listener.AcceptAndClose(); }

  private:
    test::StreamToListener queued;
};

TEST_P(OnLoopback, ATimedConnectToAPeerThatNeverAnswersTimesOut) {
    const SilentPeer peer(FamilyOf());
    for (const std::uint32_t timeoutMs : {0u, 300u}) {
        SCOPED_TRACE(timeoutMs);
        CWSocket s;
        s.Open(SOCK_STREAM, 0, FamilyOf());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ErrorOf([&] {
                      s.ConnectTimed(peer.Address().Address(), peer.Address().length, timeoutMs,
                                     true);
                  }),
                  WSAETIMEDOUT);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(timeoutMs));
        EXPECT_LT(waited, std::chrono::milliseconds(timeoutMs + 500));
    }
}

TEST_P(OnLoopback, ATimedConnectWithAllBitsSetWaitsUntilTheAttemptCompletes) {
    const SilentPeer peer(FamilyOf());
    // The dropped request is sent again (after about a second) once there is room.
    std::thread makeRoom([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peer.MakeRoom();
    });
    CWSocket s;
    s.Open(SOCK_STREAM, 0, FamilyOf());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] {
                  s.ConnectTimed(peer.Address().Address(), peer.Address().length, INFINITE, true);
              }),
              0);
    makeRoom.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST_P(OnLoopback, ATimedConnectByNumberTriesTheHostsAddresses) {
    const char* host = FamilyOf() == AF_INET6 ? "::1" : "127.0.0.1";
    const test::BoundSocket listener(FamilyOf(), SOCK_STREAM);
    listener.Listen(1);
    const std::uint32_t port = listener.Local().Port();
    CWSocket s;
    s.ConnectToHostTimed(host, port, 2000, true, SOCK_STREAM);
    std::uint32_t peerPort = 0;
    s.PeerAddressText(&peerPort, NI_NUMERICHOST);
    EXPECT_EQ(peerPort, port);

    const test::BoundSocket closed(FamilyOf(), SOCK_STREAM);
    const std::uint32_t refusing = closed.Local().Port();
    EXPECT_EQ(ErrorOf([&] { s.ConnectToHostTimed(host, refusing, 2000, true, SOCK_STREAM); }),
              WSAECONNREFUSED);
}

TEST_P(OnLoopback, ATimedConnectIsBlockingAfterwardsOnlyWhenAsked) {
    const test::BoundSocket listener(FamilyOf(), SOCK_STREAM);
    listener.Listen(2);
    const test::Endpoint address = listener.Local();
    CWSocket left;
    left.Open(SOCK_STREAM, 0, FamilyOf());
    left.ConnectTimed(address.Address(), address.length, 5000, false);
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { left.Receive(&byte, 1, 0); }), WSAEWOULDBLOCK);
    // Winsock refuses to make a socket blocking while an event is still
    // associated with it, so this also shows that the association ended.
    CWSocket restored;
    restored.Open(SOCK_STREAM, 0, FamilyOf());
    EXPECT_EQ(
        ErrorOf([&] { restored.ConnectTimed(address.Address(), address.length, 5000, true); }), 0);
    EXPECT_TRUE(restored.WaitWritable(1000));
}

}  // namespace
