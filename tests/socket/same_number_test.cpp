// The socket class on loopback, on both systems: where the Linux and the
// Windows build meet the same situation they report the same number, the
// one Winsock gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/socket/stream_to_listener.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/platform_loopback.h"

namespace {

using test::ErrorOf;

struct Family {
    const char* name;
    int family;

    friend void PrintTo(const Family& f, std::ostream* out) { *out << f.name; }
};

class OnLoopback : public testing::TestWithParam<Family> {
  protected:
    int FamilyOf() const { return GetParam().family; }
};

TEST_P(OnLoopback, APortThatDoesNotListenRefuses) {
    const test::BoundSocket closed(FamilyOf(), SOCK_STREAM);  // bound, never listening
    const test::Endpoint address = closed.Local();
    CWSocket plain;
    plain.Open(SOCK_STREAM, 0, FamilyOf());
    EXPECT_EQ(ErrorOf([&] { plain.Connect(address.Address(), address.length); }), WSAECONNREFUSED);
    CWSocket timed;
    timed.Open(SOCK_STREAM, 0, FamilyOf());
    // The attempt's own outcome, not the time-out's 10060.
    EXPECT_EQ(ErrorOf([&] { timed.ConnectTimed(address.Address(), address.length, 5000, true); }),
              WSAECONNREFUSED);
}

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

TEST_P(OnLoopback, ADatagramLongerThanTheBufferIsMessageTooLong) {
    CWSocket server;
    server.Open(SOCK_DGRAM, 0, FamilyOf());
    const test::Endpoint loopback = test::LoopbackEndpoint(FamilyOf());
    server.Bind(loopback.Address(), loopback.length);
    const test::Endpoint bound = test::LocalAddress(server.Handle());
    CWSocket client;
    client.Open(SOCK_DGRAM, 0, FamilyOf());
    client.Connect(bound.Address(), bound.length);
    client.Send("0123456789", 10, 0);
    ASSERT_TRUE(server.WaitReadable(2000));
    char buffer[4];
    EXPECT_EQ(ErrorOf([&] { server.Receive(buffer, sizeof buffer, 0); }), WSAEMSGSIZE);
}

TEST_P(OnLoopback, ABoundAddressIsInUse) {
    const test::BoundSocket first(FamilyOf(), SOCK_DGRAM);
    const test::Endpoint taken = first.Local();
    CWSocket second;
    second.Open(SOCK_DGRAM, 0, FamilyOf());
    EXPECT_EQ(ErrorOf([&] { second.Bind(taken.Address(), taken.length); }), WSAEADDRINUSE);
}

TEST_P(OnLoopback, SendingToAStreamThatThePeerClosedIsAReset) {
    test::StreamToListener stream(FamilyOf());
    stream.listener.AcceptAndClose();
    int error = 0;
    // The first send may still be taken; the reset that it draws fails a later one.
    for (int i = 0; i < 50 && error == 0; ++i) {
        error = ErrorOf([&] { stream.client.Send("x", 1, 0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(error, WSAECONNRESET);
}

TEST_P(OnLoopback, SendingAfterShuttingDownTheSendingSideIsShutDown) {
    test::StreamToListener stream(FamilyOf());
    stream.client.Shutdown(SD_SEND);
    EXPECT_EQ(ErrorOf([&] { stream.client.Send("x", 1, 0); }), WSAESHUTDOWN);

    CWSocket datagram;
    datagram.Open(SOCK_DGRAM, 0, FamilyOf());
    datagram.Connect(stream.address.Address(), stream.address.length);
    datagram.Shutdown(SD_SEND);
    EXPECT_EQ(ErrorOf([&] { datagram.Send("x", 1, 0); }), WSAESHUTDOWN);
}

INSTANTIATE_TEST_SUITE_P(Families, OnLoopback,
                         testing::Values(Family{"Ipv4", AF_INET}, Family{"Ipv6", AF_INET6}),
                         test::CaseName());

// Calls that the socket's kind or state does not allow.
TEST(NotAllowed, EachGivesItsOwnNumber) {
    CWSocket unconnected;
    unconnected.Open(SOCK_STREAM, 0, AF_INET);
    EXPECT_EQ(ErrorOf([&] { unconnected.Shutdown(SD_BOTH); }), WSAENOTCONN);

    CWSocket notListening;
    notListening.Open(SOCK_STREAM, 0, AF_INET);
    const test::Endpoint loopback = test::LoopbackEndpoint(AF_INET);
    notListening.Bind(loopback.Address(), loopback.length);
    CWSocket accepted;
    EXPECT_EQ(ErrorOf([&] { notListening.Accept(accepted, nullptr, nullptr); }), WSAEINVAL);

    CWSocket datagram;
    datagram.Open(SOCK_DGRAM, 0, AF_INET);
    datagram.Bind(loopback.Address(), loopback.length);
    EXPECT_EQ(ErrorOf([&] { datagram.Listen(1); }), WSAEOPNOTSUPP);
}

TEST(NotAllowed, AKindOfSocketThatNoSystemHasIsNotSupported) {
    constexpr int kNoFamily = 12345;
    constexpr int kNoType = 12345;
    CWSocket s;
    EXPECT_EQ(ErrorOf([&] { s.Open(SOCK_STREAM, 0, kNoFamily); }), WSAEAFNOSUPPORT);
    EXPECT_EQ(ErrorOf([&] { s.OpenBound(0, SOCK_DGRAM, kNoFamily); }), WSAEAFNOSUPPORT);
    EXPECT_EQ(ErrorOf([&] { s.Open(kNoType, 0, AF_INET); }), WSAESOCKTNOSUPPORT);
    EXPECT_EQ(ErrorOf([&] { s.Open(SOCK_STREAM, IPPROTO_UDP, AF_INET); }), WSAEPROTONOSUPPORT);
}

// An object that holds no socket hands the calls INVALID_SOCKET.
TEST(NotAllowed, AClosedObjectHoldsNoSocket) {
    CWSocket closed;
    const test::Endpoint loopback = test::LoopbackEndpoint(AF_INET);
    int on = 1;
    EXPECT_EQ(ErrorOf([&] { closed.Bind(loopback.Address(), loopback.length); }), WSAENOTSOCK);
    EXPECT_EQ(ErrorOf([&] { closed.ConnectTimed(loopback.Address(), loopback.length, 100, true); }),
              WSAENOTSOCK);
    EXPECT_EQ(ErrorOf([&] { closed.WaitReadable(10); }), WSAENOTSOCK);
    EXPECT_EQ(ErrorOf([&] { closed.SetOption(SO_KEEPALIVE, &on, sizeof on, SOL_SOCKET); }),
              WSAENOTSOCK);
}

TEST(IoControl, SwitchesBlockingModeCountsTheBytesWaitingAndRefusesOtherCommands) {
    CWSocket s;
    s.Open(SOCK_DGRAM, 0, AF_INET);
    const test::Endpoint loopback = test::LoopbackEndpoint(AF_INET);
    s.Bind(loopback.Address(), loopback.length);
    // The commands are 32-bit patterns; Windows declares them unsigned.
    std::uint32_t on = 1;
    s.IoControl(static_cast<std::int32_t>(FIONBIO), &on);
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { s.Receive(&byte, 1, 0); }), WSAEWOULDBLOCK);

    const test::Endpoint bound = test::LocalAddress(s.Handle());
    CWSocket sender;
    sender.Open(SOCK_DGRAM, 0, AF_INET);
    sender.SendTo("12345", 5, bound.Address(), bound.length, 0);
    ASSERT_TRUE(s.WaitReadable(2000));
    std::uint32_t waiting = 0;
    s.IoControl(static_cast<std::int32_t>(FIONREAD), &waiting);
    EXPECT_EQ(waiting, 5u);

    std::uint32_t argument = 7;
    EXPECT_EQ(ErrorOf([&] { s.IoControl(0x7FFF, &argument); }), WSAEINVAL);
    EXPECT_EQ(argument, 7u);
}

}  // namespace
