// Do the socket's control calls switch blocking mode, count waiting bytes, refuse the rest?
// The socket's control calls, on both systems. posix/control_test.cpp reads
// what they did through the raw descriptor on Linux.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/support/error_of.h"
#include "tests/support/platform_loopback.h"

namespace {

using test::ErrorOf;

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
