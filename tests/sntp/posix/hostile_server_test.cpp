// Does each way a server may misbehave end in its one outcome, never a crash or a longer wait?
// Linux only: the responder is a Linux process in a private namespace.
// Servers that misbehave in the ways a network allows. Each case must end in
// exactly its outcome: the reply reported as it was sent, or the query failed
// with its number, never a crash and never a wait past the time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "platform/system_headers.h"
#include "sntp/ntp_query_client.h"
#include "socket/socket_exception.h"
#include "tests/support/case_name.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"
#include "tests/support/responder.h"

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kTimeoutMs = 1000;
// Slack for a busy machine's scheduling; a query that waits longer than this
// past its time-out, or this long for a reply that has come, is at fault.
constexpr milliseconds kMargin{400};

struct Outcome {
    int error = 0;
    NtpQueryResult result{};
    milliseconds elapsed{0};
};

Outcome QueryOnce(const test::Responder& responder) {
    CNtpQueryClient client;
    client.timeoutMs = kTimeoutMs;
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        client.Query("127.0.0.1", outcome.result, responder.Port());
    } catch (const CWSocketException& failure) {
        outcome.error = failure.errorCode;
    }
    outcome.elapsed =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    return outcome;
}

// A query ends at once on anything that arrived, and at its time-out when
// nothing it may take did.
void ExpectPromptEnd(const Outcome& outcome) {
    if (outcome.error == WSAETIMEDOUT) {
        EXPECT_GE(outcome.elapsed, milliseconds(kTimeoutMs));
        EXPECT_LT(outcome.elapsed, milliseconds(kTimeoutMs) + kMargin);
    } else {
        EXPECT_LT(outcome.elapsed, kMargin);
    }
}

// What a refused or missing reply leaves of the result: none of its fields.
void ExpectNoReplyFields(const NtpQueryResult& result) {
    EXPECT_EQ(result.stratum, 0);
    EXPECT_EQ(result.leapIndicator, 0);
    EXPECT_EQ(result.originateTime, CNtpTimestamp());
    EXPECT_EQ(result.receiveTime, CNtpTimestamp());
    EXPECT_EQ(result.transmitTime, CNtpTimestamp());
}

// A reported reply carries the server's true time. The responder's decoys
// are an hour off, so one that got through shows far past these bounds, which
// leave room for a loaded machine's scheduling.
void ExpectTrueTime(const NtpQueryResult& result) {
    EXPECT_LT(std::abs(result.clockOffset), 0.5);
    // Whole milliseconds: the server's two stamps may straddle one.
    EXPECT_GE(result.roundTripDelay, -0.0011);
    EXPECT_LT(result.roundTripDelay, 0.5);
}

struct HostileCase {
    const char* name;
    std::vector<std::string> options;
    int error;  // 0: the reply is reported
    int stratum = 2;
    int leap = 0;
};

class HostileServer : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileServer, EndsInItsOneOutcomeWithoutWaitingLonger) {
    const HostileCase& c = GetParam();
    test::Responder responder(c.options);
    const Outcome outcome = QueryOnce(responder);
    EXPECT_EQ(outcome.error, c.error);
    ExpectPromptEnd(outcome);
    if (c.error != 0) {
        ExpectNoReplyFields(outcome.result);
        return;
    }
    EXPECT_EQ(outcome.result.stratum, c.stratum);
    EXPECT_EQ(outcome.result.leapIndicator, c.leap);
    EXPECT_NE(outcome.result.transmitTime, CNtpTimestamp());
    ExpectTrueTime(outcome.result);
}

INSTANTIATE_TEST_SUITE_P(
    Responder, HostileServer,
    testing::Values(
        // A connected socket never sees datagrams from another port.
        HostileCase{"FloodFromAnotherPort", {"--fault", "flood=200"}, 0},
        HostileCase{"ReplyAfterTheTimeout", {"--fault", "delay-ms=1600"}, WSAETIMEDOUT},
        HostileCase{
            "ReplyFromAnotherAddress", {"--fault", "other-address=127.0.0.2"}, WSAETIMEDOUT},
        HostileCase{"OriginateOffByOneBit", {"--fault", "wrong-originate"}, ERROR_INVALID_DATA},
        HostileCase{"ZeroTransmit", {"--fault", "zero-transmit"}, ERROR_INVALID_DATA},
        HostileCase{"Mode3", {"--fault", "mode=3"}, ERROR_INVALID_DATA},
        HostileCase{"Mode5", {"--fault", "mode=5"}, ERROR_INVALID_DATA},
        HostileCase{"Mode7", {"--fault", "mode=7"}, ERROR_INVALID_DATA},
        HostileCase{"Garbage", {"--fault", "garbage"}, ERROR_INVALID_DATA},
        // The version is not ours to judge: a server's answer in any version
        // is still its answer.
        HostileCase{"Version0", {"--fault", "version=0"}, 0},
        HostileCase{"Version7", {"--fault", "version=7"}, 0},
        // A kiss-o'-death, an unknown stratum and an unsynchronised server are
        // reported as they answered; only the clock step refuses them.
        HostileCase{"Stratum0", {"--stratum", "0"}, 0, 0},
        HostileCase{"Stratum255", {"--stratum", "255"}, 0, 255},
        HostileCase{"Leap3", {"--leap", "3"}, 0, 2, 3}),
    test::CaseName());

// Every length a datagram may have around the header and its authenticator.
int OutcomeForLength(int length) {
    if (length == 0) {
        return ERROR_GRACEFUL_DISCONNECT;
    }
    if (length < 48) {  // not a whole header
        return ERROR_INVALID_DATA;
    }
    if (length <= 68) {  // the header, with room for an authenticator
        return 0;
    }
    return WSAEMSGSIZE;  // longer than any reply
}

class HostileLength : public testing::TestWithParam<int> {};

TEST_P(HostileLength, IsTakenOrRefusedByItsLengthAlone) {
    const int length = GetParam();
    test::Responder responder({"--fault", "length=" + std::to_string(length)});
    const Outcome outcome = QueryOnce(responder);
    EXPECT_EQ(outcome.error, OutcomeForLength(length));
    ExpectPromptEnd(outcome);
    if (outcome.error == 0) {
        ExpectTrueTime(outcome.result);
    } else {
        ExpectNoReplyFields(outcome.result);
    }
}

std::string LengthName(const testing::TestParamInfo<int>& length) {
    return "Bytes" + std::to_string(length.param);
}

INSTANTIATE_TEST_SUITE_P(Responder, HostileLength, testing::Range(0, 101), LengthName);

// The same servers as a user meets them: the program's output and exit status.
struct CliCase {
    const char* name;
    std::vector<std::string> options;
    int exitStatus;
    const char* ending;  // the failure line, or the report's last two lines
};

class HostileServerCli : public testing::TestWithParam<CliCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

TEST_P(HostileServerCli, PrintsItsOutcomeAndExitsWithItsStatus) {
    const CliCase& c = GetParam();
    std::vector<std::string> responder = {NTP_RESPONDER_BINARY};
    responder.insert(responder.end(), c.options.begin(), c.options.end());
    const test::ProcessResult r = test::RunInPrivateNetwork(responder, {TIMEPROBE_BINARY, "::1"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // The program's own five-second wait, and no more.
    EXPECT_LT(r.elapsed, milliseconds(5000) + 2 * kMargin);
    if (c.exitStatus != 0) {
        EXPECT_EQ(r.out, c.ending);
        return;
    }
    EXPECT_TRUE(r.out.starts_with("Time was successfully retrieved from NTP server\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with(c.ending)) << r.out;
    std::smatch offset;
    ASSERT_TRUE(std::regex_search(
        r.out, offset, std::regex("\nLocal clock offset was (-?\\d+\\.\\d{6}) seconds\n")))
        << r.out;
    EXPECT_LT(std::abs(std::stod(offset[1].str())), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileServerCli,
    testing::Values(CliCase{"FloodFromAnotherPort",
                            {"--fault", "flood=200"},
                            0,
                            "Response Stratum: 2\nResponse Leap Indicator: 0\n"},
                    CliCase{"Version7Stratum255Leap3",
                            {"--fault", "version=7", "--stratum", "255", "--leap", "3"},
                            0,
                            "Response Stratum: 255\nResponse Leap Indicator: 3\n"},
                    CliCase{"ReplyAfterTheTimeout",
                            {"--fault", "delay-ms=5400"},
                            1,
                            "Failed to retrieve time from NTP server, Error:10060\n"},
                    CliCase{"OriginateOffByOneBit",
                            {"--fault", "wrong-originate"},
                            1,
                            "Failed to retrieve time from NTP server, Error:13\n"},
                    CliCase{"Garbage",
                            {"--fault", "garbage"},
                            1,
                            "Failed to retrieve time from NTP server, Error:13\n"},
                    CliCase{"Empty",
                            {"--fault", "empty"},
                            1,
                            "Failed to retrieve time from NTP server, Error:1226\n"},
                    CliCase{"Bytes100",
                            {"--fault", "length=100"},
                            1,
                            "Failed to retrieve time from NTP server, Error:10040\n"}),
    test::CaseName());

}  // namespace
