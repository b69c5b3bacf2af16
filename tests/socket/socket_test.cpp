// Linux only: checks the class through raw descriptors (fcntl, accept,
// /proc/self/fd, descriptors above 1024 under rlimit) and a namespace's hosts
// file; object_test.cpp and same_number_test.cpp hold what both systems share.
#include "socket/socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <string>

#include "platform/system_headers.h"
#include "tests/support/sockets.h"
#include "tests/support/test_hosts.h"

namespace {

using test::ErrorOf;
using test::IsOpenDescriptor;

sockaddr_in Loopback4(std::uint16_t port = 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::uint16_t LocalPort(SOCKET s) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

const sockaddr* Raw(const auto& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

TEST(Socket, OpeningAgainClosesTheSocketItHeld) {
    CWSocket s;
    s.Open(true, false);
    const int old = s.Handle();
    const int before = test::OpenDescriptorCount();
    s.Open(false, true);
    EXPECT_EQ(test::OpenDescriptorCount(), before);
    EXPECT_TRUE(old == s.Handle() || !IsOpenDescriptor(old));
    EXPECT_EQ(ErrorOf([&] { s.Open(SOCK_STREAM, 0, 12345); }), 10047);
    EXPECT_EQ(test::OpenDescriptorCount(), before - 1);
}

// A bound datagram socket and a client connected to it, on 127.0.0.1.
class DatagramPair : public testing::Test {
  protected:
    void SetUp() override {
        server.Open(true, false);
        const sockaddr_in any = Loopback4();
        server.Bind(Raw(any), sizeof any);
        const sockaddr_in bound = Loopback4(LocalPort(server.Handle()));
        client.Open(true, false);
        client.Connect(Raw(bound), sizeof bound);
    }

    CWSocket server;
    CWSocket client;
};

TEST_F(DatagramPair, ReceiveOfAnEmptyDatagramReturnsZero) {
    EXPECT_EQ(client.Send("", 0, 0), 0);
    ASSERT_TRUE(server.WaitReadable(2000));
    char buffer[8];
    EXPECT_EQ(server.Receive(buffer, sizeof buffer, 0), 0);
}

TEST(Socket, WaitsWorkOnDescriptorsAbove1024) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur <= 2000) {
        GTEST_SKIP() << "the descriptor limit " << limit.rlim_cur
                     << " is too low to place one at 2000";
    }
    CWSocket s;
    s.Open(true, false);
    const int high = fcntl(s.Handle(), F_DUPFD_CLOEXEC, 2000);
    ASSERT_GE(high, 2000);
    s.Attach(high);
    const sockaddr_in any = Loopback4();
    s.Bind(Raw(any), sizeof any);
    EXPECT_TRUE(s.WaitWritable(1000));
    EXPECT_FALSE(s.WaitReadable(10));
}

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
