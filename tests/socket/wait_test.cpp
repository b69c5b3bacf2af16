// Do the waits for readiness return at once for zero, never early, and when data arrives?
// The waits for readiness, on both systems.
#include <gtest/gtest.h>

#include <chrono>

#include "socket/socket.h"
#include "tests/support/platform_loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Wait, ZeroReturnsAtOnceAndATimeOutIsNeverCutShort) {
    CWSocket s;
    s.Open(SOCK_DGRAM, 0, AF_INET);
    const test::Endpoint loopback = test::LoopbackEndpoint(AF_INET);
    s.Bind(loopback.Address(), loopback.length);

    auto start = Clock::now();
    EXPECT_FALSE(s.WaitReadable(0));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));

    start = Clock::now();
    EXPECT_FALSE(s.WaitReadable(150));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));  // bounded, on a loaded machine too

    EXPECT_TRUE(s.WaitWritable(1000));
}

TEST(Wait, ADatagramMakesTheSocketReadable) {
    CWSocket receiver;
    receiver.Open(SOCK_DGRAM, 0, AF_INET);
    const test::Endpoint loopback = test::LoopbackEndpoint(AF_INET);
    receiver.Bind(loopback.Address(), loopback.length);
    const test::Endpoint bound = test::LocalAddress(receiver.Handle());
    CWSocket sender;
    sender.Open(SOCK_DGRAM, 0, AF_INET);
    sender.SendTo("x", 1, bound.Address(), bound.length, 0);
    EXPECT_TRUE(receiver.WaitReadable(2000));
}

}  // namespace
