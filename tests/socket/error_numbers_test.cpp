// Do the Linux and the Windows build report the same Winsock number for the same situation?
// The socket class on loopback, on both systems: where the Linux and the
// Windows build meet the same situation they report the same number, the
// one Winsock gives. Its OnLoopback cases run in both families
// (on_loopback.cpp).
#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
