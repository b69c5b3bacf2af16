// Do the control calls and options reach the descriptor as the kernel sees it?
// Linux only: reads the non-blocking flag with fcntl, the options with raw
// descriptors; ../control_test.cpp holds what both systems share.
#include <gtest/gtest.h>

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/support/case_name.h"
#include "tests/support/sockets.h"

namespace {

using test::ErrorOf;

struct OptionCase {
    const char* name;
    int family;
    int level;
    int optionName;

    friend void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }
};

class Options : public testing::TestWithParam<OptionCase> {};

// The same option numbers mean other options at other levels, so a level and
// a name given in the wrong order set or read something else.
TEST_P(Options, AreSetAndReadAtTheLevelGivenLast) {
    const OptionCase& c = GetParam();
    CWSocket s;
    s.Open(false, c.family == AF_INET6);
    const int on = 1;
    s.SetOption(c.optionName, &on, sizeof on, c.level);

    int direct = 0;
    socklen_t directLength = sizeof direct;
    ASSERT_EQ(getsockopt(s.Handle(), c.level, c.optionName, &direct, &directLength), 0);
    EXPECT_EQ(direct, 1);

    unsigned char room[8];
    std::memset(room, 0xFF, sizeof room);
    int length = sizeof room;
    s.GetOption(c.optionName, room, &length, c.level);
    EXPECT_EQ(length, static_cast<int>(sizeof(int)));  // the size written, not the room
    int read = 0;
    std::memcpy(&read, room, sizeof read);
    EXPECT_EQ(read, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, Options,
                         testing::Values(OptionCase{"Socket", AF_INET, SOL_SOCKET, SO_KEEPALIVE},
                                         OptionCase{"Tcp", AF_INET, IPPROTO_TCP, TCP_NODELAY},
                                         OptionCase{"Ipv6", AF_INET6, IPPROTO_IPV6, IPV6_V6ONLY}),
                         test::CaseName());

TEST(OptionsOf, AnUnknownOptionOrAClosedObjectThrows) {
    CWSocket s;
    const int on = 1;
    EXPECT_EQ(ErrorOf([&] { s.SetOption(SO_KEEPALIVE, &on, sizeof on, SOL_SOCKET); }), WSAENOTSOCK);
    s.Open(false, false);
    int value = 0;
    int length = sizeof value;
    EXPECT_EQ(ErrorOf([&] { s.GetOption(12345, &value, &length, SOL_SOCKET); }), 10042);
}

TEST(IoControl, SwitchesBlockingModeAndCountsTheBytesWaiting) {
    CWSocket s;
    s.Open(true, false);
    const test::Endpoint here = test::LoopbackEndpoint(AF_INET);
    s.Bind(here.Address(), here.length);
    std::uint32_t on = 1;
    s.IoControl(FIONBIO, &on);
    EXPECT_TRUE(test::IsNonBlocking(s.Handle()));
    std::uint32_t off = 0;
    s.IoControl(FIONBIO, &off);
    EXPECT_FALSE(test::IsNonBlocking(s.Handle()));

    const test::Endpoint bound = test::LocalEndpoint(s.Handle());
    const test::Descriptor sender = test::LoopbackSocket(AF_INET, SOCK_DGRAM);
    ASSERT_EQ(
        sendto(sender.Get(), "12345", 5, 0, bound.Address(), static_cast<socklen_t>(bound.length)),
        5);
    ASSERT_TRUE(s.WaitReadable(2000));
    std::uint32_t waiting = 0;
    s.IoControl(FIONREAD, &waiting);
    EXPECT_EQ(waiting, 5u);
}

TEST(IoControl, RefusesACommandWhoseArgumentIsNotOneNumber) {
    CWSocket s;
    s.Open(true, false);
    std::uint32_t argument = 7;
    // SIOCGIFNAME fills a whole interface record.
    EXPECT_EQ(ErrorOf([&] { s.IoControl(SIOCGIFNAME, &argument); }), 10022);
    EXPECT_EQ(argument, 7u);
}

TEST(Shutdown, EndsTheSendingSideOfAConnection) {
    const test::Descriptor listener = test::LoopbackListener(AF_INET);
    const test::Endpoint server = test::LocalEndpoint(listener.Get());
    CWSocket s;
    s.Open(false, false);
    s.Connect(server.Address(), server.length);
    const test::Descriptor peer(accept(listener.Get(), nullptr, nullptr));
    s.Shutdown(SHUT_WR);
    char byte;
    EXPECT_EQ(recv(peer.Get(), &byte, 1, 0), 0);  // the end of the stream

    CWSocket unconnected;
    unconnected.Open(false, false);
    EXPECT_EQ(ErrorOf([&] { unconnected.Shutdown(SHUT_RDWR); }), 10057);
}

}  // namespace
