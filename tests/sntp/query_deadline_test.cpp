// Does the reply's deadline take in both readings of our clock, however the query is held?
// The reply's deadline takes in both readings of our clock, on both systems:
// the query is held next to the time the request left (T1) or the time the
// reply was found (T4), as a stopped process would be, against a peer in this
// process that answers at once as an honest server.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <thread>

#include "platform/sockets.h"
#include "platform/system_clock.h"
#include "platform/system_headers.h"
#include "sntp/ntp_packet.h"
#include "sntp/ntp_query_client.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/fake_clock.h"
#include "tests/support/platform_loopback.h"

namespace {

using Hold = test::FakeClock::Hold;
using std::chrono::milliseconds;

constexpr int kSendTime = 1;
constexpr int kArrivalTime = 2;

// The system's own clock as a timestamp, read past the clock that the test
// puts in its place.
CNtpTimestamp RealNow() {
    constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
    constexpr std::uint64_t kSeconds1601To1900 = 9'435'484'800;
    const std::uint64_t count = platform::SystemRealTimeClock().Read();
    const auto seconds = static_cast<std::uint32_t>(count / kUnitsPerSecond - kSeconds1601To1900);
    const auto fraction =
        static_cast<std::uint32_t>(((count % kUnitsPerSecond) << 32) / kUnitsPerSecond);
    return CNtpTimestamp::FromParts(seconds, fraction);
}

// Answers the first request that reaches `peer` within 15 s with the real
// time as its receive and transmit times: a server whose clock is ours.
void AnswerOnce(const test::BoundSocket& peer) {
    if (platform::WaitForSocket(peer.Handle(), platform::Readiness::Readable, 15000) != 1) {
        return;
    }
    std::array<std::uint8_t, 100> request{};
    sockaddr_storage from{};
    int fromLength = sizeof from;
    const int received =
        platform::ReceiveFromSocket(peer.Handle(), request.data(), static_cast<int>(request.size()),
                                    0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received != static_cast<int>(ntp::kHeaderSize)) {
        return;
    }
    std::array<std::uint8_t, ntp::kHeaderSize> reply{};
    reply[ntp::kModeByte] = (3 << 3) | ntp::kModeServer;
    reply[ntp::kStratumByte] = 2;
    const auto bytes = std::span(reply);
    const CNtpTimestamp cookie = ntp::ReadTimestamp(
        std::span<const std::uint8_t>(request).subspan<ntp::kTransmitOffset, 8>());
    ntp::WriteTimestamp(cookie, bytes.subspan<ntp::kOriginateOffset, 8>());
    const CNtpTimestamp now = RealNow();
    ntp::WriteTimestamp(now, bytes.subspan<ntp::kReceiveOffset, 8>());
    ntp::WriteTimestamp(now, bytes.subspan<ntp::kTransmitOffset, 8>());
    platform::SendToSocket(peer.Handle(), reply.data(), static_cast<int>(reply.size()), 0,
                           reinterpret_cast<const sockaddr*>(&from), fromLength);
}

struct HoldCase {
    const char* name;
    Hold hold;
    int error;               // what the query fails with; 0: it succeeds
    double offsetDirection;  // +1: T1 held, the offset grows; -1: T4 held, it shrinks
};

class HeldQuery : public testing::TestWithParam<HoldCase> {};

TEST_P(HeldQuery, EndsAtTheDeadlineOrMovesTheOffsetByHalfTheHoldAtMost) {
    const HoldCase& c = GetParam();
    const test::BoundSocket peer(AF_INET, SOCK_DGRAM);
    std::thread server(AnswerOnce, std::cref(peer));
    test::FakeClock clock;
    clock.hold = c.hold;
    CNtpQueryClient client;
    NtpQueryResult result{};
    const auto before = std::chrono::steady_clock::now();
    const int error =
        test::ErrorOf([&] { client.Query("127.0.0.1", result, peer.Local().Port()); });
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    server.join();

    EXPECT_GE(clock.reads, c.hold.reading) << "never held";
    ASSERT_EQ(error, c.error);
    if (c.error != 0) {
        EXPECT_EQ(result.destinationTime, CNtpTimestamp()) << "T4 written for no reply";
        return;
    }
    // Our server's clock is ours, so the offset is half the hold, off by at
    // most half the rest of the query's time (the exchange's own round trip)
    // and the millisecond of each timestamp: never more than half of what
    // the query took.
    const double held = static_cast<double>(c.hold.length.count()) / 1000.0;
    EXPECT_NEAR(result.clockOffset * c.offsetDirection, held / 2, (took - held) / 2 + 0.002);
    EXPECT_LT(took, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldQuery,
                         testing::Values(HoldCase{"SixSecondsAfterTheSendTime",
                                                  {kSendTime, Hold::After, milliseconds(6000)},
                                                  WSAETIMEDOUT,
                                                  1},
                                         HoldCase{"SixSecondsBeforeTheArrivalTime",
                                                  {kArrivalTime, Hold::Before, milliseconds(6000)},
                                                  WSAETIMEDOUT,
                                                  -1},
                                         HoldCase{"TwoSecondsAfterTheSendTime",
                                                  {kSendTime, Hold::After, milliseconds(2000)},
                                                  0,
                                                  1},
                                         HoldCase{"TwoSecondsBeforeTheArrivalTime",
                                                  {kArrivalTime, Hold::Before, milliseconds(2000)},
                                                  0,
                                                  -1}),
                         test::CaseName());

}  // namespace
