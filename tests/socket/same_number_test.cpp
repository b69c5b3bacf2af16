// The socket class on loopback, on both systems: where the Linux and the
// Windows build meet the same situation they report the same number, the
// one Winsock gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>

#include "platform/error_numbers.h"
#include "socket/socket.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/loopback.h"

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
    const test::Address address = closed.Local();
    CWSocket plain;
    plain.Open(SOCK_STREAM, 0, FamilyOf());
    EXPECT_EQ(ErrorOf([&] { plain.Connect(address.Raw(), address.length); }), WSAECONNREFUSED);
    CWSocket timed;
    timed.Open(SOCK_STREAM, 0, FamilyOf());
    // The attempt's own outcome, not the time-out's 10060.
    EXPECT_EQ(ErrorOf([&] { timed.ConnectTimed(address.Raw(), address.length, 5000, true); }),
              WSAECONNREFUSED);
}

TEST_P(OnLoopback, ATimedConnectToAPeerThatNeverAnswersTimesOut) {
    // A listener whose queue is full: the host's kernel (Linux; under Wine,
    // too, whose sockets are the host's) drops further connection requests
    // without an answer, so the attempt neither succeeds nor fails.
    const test::BoundSocket listener(FamilyOf(), SOCK_STREAM);
    listener.Listen(0);
    const test::Address address = listener.Local();
    CWSocket filler;
    filler.Open(SOCK_STREAM, 0, FamilyOf());
    filler.Connect(address.Raw(), address.length);

    CWSocket s;
    s.Open(SOCK_STREAM, 0, FamilyOf());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { s.ConnectTimed(address.Raw(), address.length, 300, true); }),
              WSAETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_P(OnLoopback, ATimedConnectIsBlockingAfterwardsOnlyWhenAsked) {
    const test::BoundSocket listener(FamilyOf(), SOCK_STREAM);
    listener.Listen(2);
    const test::Address address = listener.Local();
    CWSocket left;
    left.Open(SOCK_STREAM, 0, FamilyOf());
    left.ConnectTimed(address.Raw(), address.length, 5000, false);
    char byte = 0;
    EXPECT_EQ(ErrorOf([&] { left.Receive(&byte, 1, 0); }), WSAEWOULDBLOCK);
    // Winsock refuses to make a socket blocking while an event is still
    // associated with it, so this also shows that the association ended.
    CWSocket restored;
    restored.Open(SOCK_STREAM, 0, FamilyOf());
    EXPECT_EQ(ErrorOf([&] { restored.ConnectTimed(address.Raw(), address.length, 5000, true); }),
              0);
    EXPECT_TRUE(restored.WaitWritable(1000));
}

TEST_P(OnLoopback, ADatagramLongerThanTheBufferIsMessageTooLong) {
    CWSocket server;
    server.Open(SOCK_DGRAM, 0, FamilyOf());
    const test::Address loopback = test::Loopback(FamilyOf());
    server.Bind(loopback.Raw(), loopback.length);
    const test::Address bound = test::LocalAddress(server.Handle());
    CWSocket client;
    client.Open(SOCK_DGRAM, 0, FamilyOf());
    client.Connect(bound.Raw(), bound.length);
    client.Send("0123456789", 10, 0);
    ASSERT_TRUE(server.WaitReadable(2000));
    char buffer[4];
    EXPECT_EQ(ErrorOf([&] { server.Receive(buffer, sizeof buffer, 0); }), WSAEMSGSIZE);
}

TEST_P(OnLoopback, ABoundAddressIsInUse) {
    const test::BoundSocket first(FamilyOf(), SOCK_DGRAM);
    const test::Address taken = first.Local();
    CWSocket second;
    second.Open(SOCK_DGRAM, 0, FamilyOf());
    EXPECT_EQ(ErrorOf([&] { second.Bind(taken.Raw(), taken.length); }), WSAEADDRINUSE);
}

TEST_P(OnLoopback, SendingToAStreamThatThePeerClosedIsAReset) {
    const test::BoundSocket listener(FamilyOf(), SOCK_STREAM);
    listener.Listen(1);
    const test::Address address = listener.Local();
    CWSocket client;
    client.Open(SOCK_STREAM, 0, FamilyOf());
    client.Connect(address.Raw(), address.length);
    listener.AcceptAndClose();
    int error = 0;
    // The first send may still be taken; the reset that it draws fails a later one.
    for (int i = 0; i < 50 && error == 0; ++i) {
        error = ErrorOf([&] { client.Send("x", 1, 0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(error, WSAECONNRESET);
}

TEST_P(OnLoopback, SendingAfterShuttingDownTheSendingSideIsShutDown) {
    const test::BoundSocket listener(FamilyOf(), SOCK_STREAM);
    listener.Listen(1);
    const test::Address address = listener.Local();
    CWSocket client;
    client.Open(SOCK_STREAM, 0, FamilyOf());
    client.Connect(address.Raw(), address.length);
    client.Shutdown(SD_SEND);
    EXPECT_EQ(ErrorOf([&] { client.Send("x", 1, 0); }), WSAESHUTDOWN);

    CWSocket datagram;
    datagram.Open(SOCK_DGRAM, 0, FamilyOf());
    datagram.Connect(address.Raw(), address.length);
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
    const test::Address loopback = test::Loopback(AF_INET);
    notListening.Bind(loopback.Raw(), loopback.length);
    CWSocket accepted;
    EXPECT_EQ(ErrorOf([&] { notListening.Accept(accepted, nullptr, nullptr); }), WSAEINVAL);

    CWSocket datagram;
    datagram.Open(SOCK_DGRAM, 0, AF_INET);
    datagram.Bind(loopback.Raw(), loopback.length);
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
    const test::Address loopback = test::Loopback(AF_INET);
    int on = 1;
    EXPECT_EQ(ErrorOf([&] { closed.Bind(loopback.Raw(), loopback.length); }), WSAENOTSOCK);
    EXPECT_EQ(ErrorOf([&] { closed.ConnectTimed(loopback.Raw(), loopback.length, 100, true); }),
              WSAENOTSOCK);
    EXPECT_EQ(ErrorOf([&] { closed.WaitReadable(10); }), WSAENOTSOCK);
    EXPECT_EQ(ErrorOf([&] { closed.SetOption(SO_KEEPALIVE, &on, sizeof on, SOL_SOCKET); }),
              WSAENOTSOCK);
}

}  // namespace
