// Linux only: the responder is a Linux process started by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "sntp/ntp_query_client.h"
#include "socket/socket_exception.h"
#include "tests/support/case_name.h"
#include "tests/support/responder.h"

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
