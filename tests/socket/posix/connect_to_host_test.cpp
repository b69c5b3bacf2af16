// Does connecting to a host try its addresses in order and leave the right socket held?
// Linux only: connecting to a host by its name or number, checked through
// raw descriptors (getpeername, /proc/self/fd) and a namespace's hosts file.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/socket/posix/raw_address.h"
#include "tests/support/sockets.h"
#include "tests/support/test_hosts.h"

namespace {

using test::ErrorOf;
using test::IsOpenDescriptor;
using test::LocalPort;
using test::Loopback4;
using test::Raw;

TEST(ConnectToHost, BindsTheLocalEndToTheRemotePortWhenAsked) {
    CWSocket s;
    s.bindAddress = "127.0.0.1";
    CWSocket peer;
    peer.Open(true, false);
    const sockaddr_in any = Loopback4();
    peer.Bind(Raw(any), sizeof any);
    const std::uint16_t port = LocalPort(peer.Handle());
    // Our end would take the peer's own port on the same address: refused.
    EXPECT_EQ(ErrorOf([&] { s.ConnectToHost("127.0.0.1", port, SOCK_DGRAM, AF_INET, 0); }), 10048);

    CWSocket other;
    other.bindAddress = "127.0.0.2";
    other.ConnectToHost("127.0.0.1", port, SOCK_DGRAM, AF_INET, 0);
    EXPECT_EQ(LocalPort(other.Handle()), port);
}

// The cases below need names with two addresses; they run in a namespace of
// their own, started by the last test of this file.
class InTestHosts : public test::InTestHostsOnly {};

TEST_F(InTestHosts, FirstEntryRefusesSecondAccepts) {
    const auto entries = Resolve("dual.test");
    ASSERT_EQ(entries.size(), 2u);
    const int firstFamily = entries[0].Family();
    const int secondFamily = entries[1].Family();
    ASSERT_NE(firstFamily, secondFamily);

    // The second address listens; the first, on the same port, refuses.
    CWSocket listener;
    listener.Open(false, secondFamily == AF_INET6);
    test::Endpoint second = entries[1];
    second.SetPort(0);
    listener.Bind(second.Address(), second.length);
    ASSERT_EQ(listen(listener.Handle(), 4), 0);
    const std::uint16_t port = LocalPort(listener.Handle());

    CWSocket s;
    s.ConnectToHost("dual.test", port, SOCK_STREAM, AF_UNSPEC, 0);
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    ASSERT_EQ(getpeername(s.Handle(), reinterpret_cast<sockaddr*>(&peer), &length), 0);
    EXPECT_EQ(peer.ss_family, secondFamily);
    // The first attempt's socket is gone: only ours is new.
    EXPECT_FALSE(IsOpenDescriptor(s.Handle() + 1));
    EXPECT_FALSE(IsOpenDescriptor(s.Handle() - 1) && s.Handle() - 1 != listener.Handle());
}

TEST_F(InTestHosts, WhenEveryEntryFailsTheLastAttemptsErrorIsThrown) {
    const auto entries = Resolve("fail.test");
    ASSERT_EQ(entries.size(), 2u);
    // ::1 refuses; 192.0.2.1 has no route in this namespace.
    const int last = entries[1].Family() == AF_INET6 ? 10061 : 10051;
    CWSocket s;
    EXPECT_EQ(ErrorOf([&] { s.ConnectToHost("fail.test", 9, SOCK_STREAM, AF_UNSPEC, 0); }), last);
    EXPECT_TRUE(s.IsOpen());  // the last attempt's socket, for Close or the destructor
}

TEST_F(InTestHosts, AFailedResolutionLeavesAHeldSocketOpen) {
    CWSocket s;
    s.Open(true, false);
    const int held = s.Handle();
    EXPECT_EQ(ErrorOf([&] { s.ConnectToHost("no-such.test", 123, SOCK_DGRAM, AF_UNSPEC, 0); }),
              WSAHOST_NOT_FOUND);
    EXPECT_EQ(s.Handle(), held);
    EXPECT_TRUE(IsOpenDescriptor(held));
}

TEST(ConnectToHost, ByNameInTestHosts) {
    test::ExpectPassingInTestHosts("InTestHosts.*");
}

}  // namespace
