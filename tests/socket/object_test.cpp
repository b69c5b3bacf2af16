// Does the socket object hold one socket at a time, and close it whenever it lets it go?
// The socket object's hold on its socket, on both systems.
#include <gtest/gtest.h>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/support/error_of.h"
#include "tests/support/platform_loopback.h"

namespace {

using test::ErrorOf;

// Asked of the system, not of the object: is `handle` an open socket?
bool IsOpenSocket(SOCKET handle) {
    int type = 0;
    int length = sizeof type;
    return platform::GetSocketOption(handle, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

int TypeOf(SOCKET handle) {
    int type = 0;
    int length = sizeof type;
    EXPECT_EQ(platform::GetSocketOption(handle, SOL_SOCKET, SO_TYPE, &type, &length), 0);
    return type;
}

TEST(SocketObject, OpensTheAskedKind) {
    struct Case {
        bool datagram;
        bool ipv6;
        int type;
        int family;
    };
    for (const Case c :
         {Case{true, true, SOCK_DGRAM, AF_INET6}, Case{false, false, SOCK_STREAM, AF_INET}}) {
        CWSocket s;
        s.Open(c.datagram, c.ipv6);
        EXPECT_EQ(TypeOf(s.Handle()), c.type);
        // Only a socket of that family binds to its loopback address.
        const test::Endpoint loopback = test::LoopbackEndpoint(c.family);
        EXPECT_EQ(ErrorOf([&] { s.Bind(loopback.Address(), loopback.length); }), 0);
    }
}

TEST(SocketObject, OwnsItsSocketUntilDetached) {
    SOCKET handle = INVALID_SOCKET;
    {
        CWSocket s;
        s.Open(true, false);
        handle = s.Handle();
        s.Close();
        EXPECT_FALSE(s.IsOpen());
        EXPECT_FALSE(IsOpenSocket(handle));
        s.Close();  // a second Close does nothing
        s.Open(true, false);
        handle = s.Handle();
    }
    EXPECT_FALSE(IsOpenSocket(handle));

    {
        CWSocket s;
        s.Open(true, false);
        handle = s.Detach();
        EXPECT_FALSE(s.IsOpen());
        EXPECT_EQ(s.Handle(), INVALID_SOCKET);
    }
    EXPECT_TRUE(IsOpenSocket(handle));
    platform::CloseSocket(handle);
}

TEST(SocketObject, OpeningAgainOrAttachingClosesTheSocketItHeld) {
    CWSocket s;
    s.Open(true, false);
    SOCKET old = s.Handle();
    s.Open(false, true);
    EXPECT_TRUE(old == s.Handle() || !IsOpenSocket(old));

    old = s.Handle();
    CWSocket other;
    other.Open(true, false);
    const SOCKET taken = other.Detach();
    s.Attach(taken);
    EXPECT_EQ(s.Handle(), taken);
    EXPECT_TRUE(old == taken || !IsOpenSocket(old));
    EXPECT_EQ(TypeOf(s.Handle()), SOCK_DGRAM);
}

TEST(SocketObject, AFailedOpenLeavesTheObjectClosed) {
    CWSocket s;
    s.Open(true, false);
    const SOCKET old = s.Handle();
    EXPECT_EQ(ErrorOf([&] { s.Open(SOCK_STREAM, 0, 12345); }), WSAEAFNOSUPPORT);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(IsOpenSocket(old));
}

}  // namespace
