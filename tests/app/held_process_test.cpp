// The program held by someone else while it runs: stopped and continued in
// the reply's wait, or slowed down in the privilege calls of the clock step.
// Neither may stretch what the program measures or the step it makes. Each
// run is a real process in a private network namespace, as a user meets it.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

using std::chrono::milliseconds;

const char* const kTimedOut = "Failed to retrieve time from NTP server, Error:10060\n";

// Runs `timeprobe 127.0.0.1 /s`, stops it `stopAt` seconds after its start and
// continues it `continueAt` seconds after its start; the time from its start
// to its end goes to stderr as "elapsed=MS".
const char* const kStopAndContinue =
    "start=$(date +%s%N); \"$0\" 127.0.0.1 /s & pid=$!;"
    "sleep \"$1\"; kill -STOP $pid; sleep \"$2\"; kill -CONT $pid;"
    "wait $pid; status=$?; end=$(date +%s%N);"
    "echo \"elapsed=$(( (end - start) / 1000000 ))\" >&2; exit $status";

struct HeldCase {
    const char* name;
    std::vector<std::string> options;
    const char* stopAt;
    const char* stoppedFor;
    milliseconds endsAfter;  // never before this
    milliseconds endsBefore;
};

class HeldInTheWait : public testing::TestWithParam<HeldCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

// A stretched wait ends two seconds or more past the bounds below; they leave
// 600 ms for a loaded machine (the shell's sleep, kill and date included).
TEST_P(HeldInTheWait, EndsAtTheDeadlineOrAtTheContinueWith10060) {
    const HeldCase& c = GetParam();
    std::vector<std::string> responder = c.options;
    responder.insert(responder.begin(), NTP_RESPONDER_BINARY);
    const test::ProcessResult r = test::RunInPrivateNetwork(
        responder, {"sh", "-c", kStopAndContinue, TIMEPROBE_BINARY, c.stopAt, c.stoppedFor});
    // No report and no step line: the clock was not touched.
    EXPECT_EQ(r.out, kTimedOut);
    EXPECT_EQ(r.exitStatus, 1);
    std::smatch elapsed;
    ASSERT_TRUE(std::regex_search(r.err, elapsed, std::regex("elapsed=(\\d+)"))) << r.err;
    const milliseconds took(std::stoll(elapsed[1].str()));
    EXPECT_GE(took, c.endsAfter);
    EXPECT_LT(took, c.endsBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldInTheWait,
                         testing::Values(
                             // The honest reply is queued at 1 s, but first seen at 7.5 s: taken,
                             // it would report a 7.5 s delay and step the clock by -2.75 s.
                             HeldCase{"ReplyQueuedDuringTheStop",
                                      {"--hold-ms", "1000"},
                                      "0.5",
                                      "7",
                                      milliseconds(7500),
                                      milliseconds(8100)},
                             HeldCase{"SilentServerStoppedWithinTheWait",
                                      {"--fault", "silent"},
                                      "1",
                                      "3",
                                      milliseconds(5000),
                                      milliseconds(5600)},
                             HeldCase{"SilentServerStoppedPastTheDeadline",
                                      {"--fault", "silent"},
                                      "1",
                                      "6",
                                      milliseconds(7000),
                                      milliseconds(7600)}),
                         test::CaseName());

// Every capget and capset of the run returns 0.7 s late. The clock must be
// read after the privilege is enabled and set at once: read before, the step
// would be set from a reading more than a second old. The kernel refuses the
// clock inside the namespace, and strace shows the time asked for.
TEST(HeldInTheStep, TheClockIsSetFromAReadingTakenAfterThePrivilegeCalls) {
    SKIP_WITHOUT_PRIVATE_NETWORK();
    const test::ProcessResult r = test::RunInPrivateNetwork(
        {NTP_RESPONDER_BINARY, "--offset", "2.5"},
        test::UnderPtrace({"strace", "-qq", "-ttt", "-e", "trace=capget,capset,clock_settime", "-e",
                           "inject=capget,capset:delay_exit=700000", TIMEPROBE_BINARY, "127.0.0.1",
                           "/s"}));
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with("Failed to set the local time. Error:1314\n")) << r.out;

    std::smatch offset;
    ASSERT_TRUE(std::regex_search(r.out, offset, std::regex("offset was (-?\\d+\\.\\d+) seconds")))
        << r.out;
    std::smatch call;
    ASSERT_TRUE(std::regex_search(
        r.err, call,
        std::regex("(\\d+\\.\\d+) clock_settime\\(CLOCK_REALTIME, \\{tv_sec=(\\d+), "
                   "tv_nsec=(\\d+)\\}\\)")))
        << r.err;
    const double calledAt = std::stod(call[1].str());
    const double asked = std::stod(call[2].str()) + std::stod(call[3].str()) / 1e9;
    EXPECT_NEAR(asked - calledAt, std::stod(offset[1].str()), 0.3) << r.err;

    // After the step, set or not, the right to set the clock is gone.
    const std::string afterTheStep = call.suffix();
    EXPECT_NE(afterTheStep.find("{effective=0, permitted=0, inheritable=0}"), std::string::npos)
        << r.err;
}

}  // namespace
