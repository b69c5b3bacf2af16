// Does a query against our responder measure, time out and fail exactly as documented?
// Linux only: the responder is a Linux process started by the test.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/system_headers.h"
#include "sntp/ntp_packet.h"
#include "sntp/ntp_query_client.h"
#include "socket/socket_exception.h"
#include "tests/support/case_name.h"
#include "tests/support/responder.h"
#include "tests/support/sockets.h"

namespace {

using std::chrono::milliseconds;

// The error number with which a query to `responder` fails, or 0.
int QueryError(const test::Responder& responder, NtpQueryResult& result,
               std::uint32_t timeoutMs = 2000, const char* host = "127.0.0.1") {
    CNtpQueryClient client;
    client.timeoutMs = timeoutMs;
    try {
        client.Query(host, result, responder.Port());
        return 0;
    } catch (const CWSocketException& failure) {
        return failure.errorCode;
    }
}

struct OffsetCase {
    const char* name;
    const char* listen;
    double offset;
};

class QueryExchange : public testing::TestWithParam<OffsetCase> {};

TEST_P(QueryExchange, MeasuresTheServersOffsetWithItsSign) {
    const OffsetCase& c = GetParam();
    test::Responder responder({"--offset", std::to_string(c.offset), "--stratum", "3"}, c.listen);
    // Of a few exchanges the one with the least delay is the one least
    // disturbed by a busy machine, as NTP itself takes its samples.
    NtpQueryResult result{};
    for (int i = 0; i < 5; ++i) {
        NtpQueryResult sample{};
        ASSERT_EQ(QueryError(responder, sample, 2000, c.listen), 0);
        if (i == 0 || sample.roundTripDelay < result.roundTripDelay) {
            result = sample;
        }
    }
    // Every timestamp passes through whole milliseconds, so the offset may be
    // off by a few of them; the delay on loopback is a few at most. The
    // server's two stamps can fall either side of a millisecond's edge, which
    // takes one millisecond off the delay, so it can read just below zero.
    EXPECT_NEAR(result.clockOffset, c.offset, 0.005);
    EXPECT_GE(result.roundTripDelay, -0.0011);
    EXPECT_LT(result.roundTripDelay, 0.005);
    EXPECT_EQ(result.stratum, 3);
    EXPECT_EQ(result.leapIndicator, 0);
    EXPECT_LE(result.originateTime.ToSeconds(), result.destinationTime.ToSeconds());
}

INSTANTIATE_TEST_SUITE_P(Loopback, QueryExchange,
                         testing::Values(OffsetCase{"AheadIPv4", "127.0.0.1", 2.5},
                                         OffsetCase{"BehindIPv4", "127.0.0.1", -2.5},
                                         OffsetCase{"AheadIPv6", "::1", 2.5}),
                         test::CaseName());

TEST(Query, TheDelayLeavesOutTheServersHoldingTime) {
    test::Responder responder({"--hold-ms", "200"});
    NtpQueryResult result{};
    ASSERT_EQ(QueryError(responder, result), 0);
    // The responder really waits; a loaded machine may make that longer, never shorter.
    EXPECT_GE(result.transmitTime.ToSeconds() - result.receiveTime.ToSeconds(), 0.199);
    // Counted in, the hold alone would make the delay 0.2 s.
    EXPECT_LT(result.roundTripDelay, 0.1);
}

// The requests as they leave, read by a loopback socket that never answers.
TEST(QueryRequest, CarriesARandomCookieInPlaceOfTheClock) {
    const test::Descriptor listener = test::LoopbackSocket(AF_INET, SOCK_DGRAM);
    const std::uint16_t port = test::LocalEndpoint(listener.Get()).Port();
    std::set<std::uint64_t> cookies;
    constexpr int kRequests = 4;
    for (int i = 0; i < kRequests; ++i) {
        CNtpQueryClient client;
        client.timeoutMs = 50;
        NtpQueryResult result{};
        const CNtpTimestamp before = CNtpTimestamp::Now();
        EXPECT_EQ(test::ErrorOf([&] { client.Query("127.0.0.1", result, port); }), WSAETIMEDOUT);

        std::array<std::uint8_t, 100> request{};
        ASSERT_EQ(recv(listener.Get(), request.data(), request.size(), MSG_DONTWAIT),
                  static_cast<ssize_t>(ntp::kHeaderSize));
        const CNtpTimestamp cookie = ntp::ReadTimestamp(
            std::span<const std::uint8_t>(request).subspan<ntp::kTransmitOffset, 8>());
        EXPECT_NE(cookie, CNtpTimestamp());
        // Random seconds fall within an hour of our clock once in 600 000 requests.
        EXPECT_GT(std::fabs(cookie.ToSeconds() - before.ToSeconds()), 3600.0);
        // All else is the request as it always was: version 3, client, zeros.
        EXPECT_EQ(request[0], ntp::kClientRequestByte);
        EXPECT_TRUE(std::all_of(request.begin() + 1, request.begin() + ntp::kTransmitOffset,
                                [](std::uint8_t byte) { return byte == 0; }));
        cookies.insert(cookie.Value());
    }
    EXPECT_EQ(cookies.size(), static_cast<std::size_t>(kRequests));
}

// Against a stopped server clock the reply's times are known to the bit; T1
// is our clock when the request left, never the cookie the server echoed.
TEST(Query, ReportsTheTimeTheRequestLeftAsItsOriginate) {
    test::Responder responder({"--fixed-time", "2024-01-05T09:03:07.250Z", "--hold-ms", "100"});
    NtpQueryResult result{};
    const CNtpTimestamp before = CNtpTimestamp::Now();
    ASSERT_EQ(QueryError(responder, result), 0);
    const CNtpTimestamp after = CNtpTimestamp::Now();

    // 2024-01-05 09:03:07.250 and .350: 3913434187 s since 1900, fractions
    // floor((M * 2^32 + 500) / 1000).
    EXPECT_EQ(result.receiveTime, CNtpTimestamp::FromParts(3913434187u, 1073741824u));
    EXPECT_EQ(result.transmitTime, CNtpTimestamp::FromParts(3913434187u, 1503238554u));
    EXPECT_GE(result.originateTime.ToSeconds(), before.ToSeconds());
    EXPECT_LE(result.originateTime.ToSeconds(), result.destinationTime.ToSeconds());
    EXPECT_LE(result.destinationTime.ToSeconds(), after.ToSeconds());
    // A whole millisecond of our clock, as every time the program stamps: the
    // fraction is round(M / 1000 * (2^32 - 1)) for some M. (The calendar read
    // back is no test of that: it truncates, and drops a millisecond for about
    // half the values of M.)
    const std::uint64_t fraction = result.originateTime.Fraction();
    const std::uint64_t millisecond = (fraction * 1000 + 0x7FFF'FFFF) / 0xFFFF'FFFF;
    EXPECT_EQ(fraction, (millisecond * 0xFFFF'FFFF + 500) / 1000);
    const double t1 = result.originateTime.ToSeconds();
    const double t4 = result.destinationTime.ToSeconds();
    const double t2 = result.receiveTime.ToSeconds();
    const double t3 = result.transmitTime.ToSeconds();
    // T1 before the send: the server held the request 100 ms. Each end reads
    // back cut to the millisecond, and may lose one more to the read-back's
    // truncation; a T1 taken at the reply would give 0.
    EXPECT_GE(t4 - t1, 0.098);
    // The result is taken from the exact differences of the timestamps;
    // these seconds since 1601 are good to some 2 us each.
    EXPECT_NEAR(result.roundTripDelay, (t4 - t1) - (t3 - t2), 1e-5);
    EXPECT_NEAR(result.clockOffset, ((t2 - t1) + (t3 - t4)) / 2, 1e-5);
}

TEST(Query, NoAnswerTimesOutAfterTimeoutMs) {
    test::Responder responder({"--fault", "silent"});
    NtpQueryResult result{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QueryError(responder, result, 300), WSAETIMEDOUT);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, milliseconds(300));
    EXPECT_LT(elapsed, milliseconds(1000));
    EXPECT_EQ(result.destinationTime, CNtpTimestamp());
}

struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    int error;
};

class QueryFault : public testing::TestWithParam<FaultCase> {};

TEST_P(QueryFault, FailsWithItsNumberAndWritesNoReplyField) {
    test::Responder responder(GetParam().options);
    NtpQueryResult result{};
    EXPECT_EQ(QueryError(responder, result), GetParam().error);
    EXPECT_EQ(result.stratum, 0);
    EXPECT_EQ(result.transmitTime, CNtpTimestamp());
}

INSTANTIATE_TEST_SUITE_P(
    Responder, QueryFault,
    testing::Values(FaultCase{"Empty", {"--fault", "empty"}, ERROR_GRACEFUL_DISCONNECT},
                    FaultCase{"Oversized", {"--fault", "oversized"}, WSAEMSGSIZE},
                    FaultCase{"OneByteTooLong", {"--fault", "length=69"}, WSAEMSGSIZE},
                    FaultCase{"Short", {"--fault", "length=47"}, ERROR_INVALID_DATA},
                    FaultCase{"WrongOriginate", {"--fault", "wrong-originate"}, ERROR_INVALID_DATA},
                    // What a forger who knows our clock would send back.
                    FaultCase{"EchoesTheClock", {"--fault", "clock-originate"}, ERROR_INVALID_DATA},
                    FaultCase{"WrongMode", {"--fault", "mode=3"}, ERROR_INVALID_DATA},
                    FaultCase{"ZeroTransmit", {"--fault", "zero-transmit"}, ERROR_INVALID_DATA}),
    test::CaseName());

TEST(Query, TakesAReplyWithTheAuthenticatorsRoom) {
    test::Responder responder({"--fault", "length=68"});
    NtpQueryResult result{};
    EXPECT_EQ(QueryError(responder, result), 0);
}

TEST(Query, APortWithNoServerIsRefused) {
    int port = 0;
    {
        test::Responder gone;
        port = static_cast<int>(gone.Port());
    }
    CNtpQueryClient client;
    NtpQueryResult result{};
    try {
        client.Query("127.0.0.1", result, static_cast<std::uint32_t>(port));
        FAIL() << "the query succeeded";
    } catch (const CWSocketException& failure) {
        EXPECT_EQ(failure.errorCode, WSAECONNREFUSED);
    }
}

}  // namespace
