// Can a process held from outside stretch what the program measures or the step it makes?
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
#include "tests/support/emulation.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

using std::chrono::milliseconds;

const char* const kTimedOut = "Failed to retrieve time from NTP server, Error:10060\n";

// Runs `timeprobe 127.0.0.1 /s`, stops it `stopAt` seconds after its start and
// continues it `continueAt` seconds after its start; the time from its start
// to its end goes to stderr as "elapsed=MS". The script runs in a session of
// its own (setsid): a process group that becomes orphaned while one of its
// members is stopped has the kernel hang that member up (SIGHUP, then
// SIGCONT), and the group that the test and CTest share becomes orphaned
// whenever whatever started the run in the background ends first (timeprobe
// then died of the SIGHUP, status 129, nothing printed). A group whose
// parent is in another session is orphaned from the start, so that never
// happens to it.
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
    const test::ProcessResult r =
        test::RunInPrivateNetwork(responder, {"setsid", "--wait", "sh", "-c", kStopAndContinue,
                                              TIMEPROBE_BINARY, c.stopAt, c.stoppedFor});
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

// The step held for 0.7 s, where a stop of the process would land: in the
// privilege calls before the clock is read (every capget and capset returns
// late), or at the entry of the clock call itself, after the reading. Neither
// may change the step: the kernel is asked to move its clock by the offset
// the report printed, cut to whole milliseconds, and adds that amount when
// the call reaches it. strace answers the clock call itself (success, as the
// kernel never sees it; the namespace would refuse it anyway) and so shows
// the amount asked.
struct StepHoldCase {
    const char* name;
    const char* offset;  // served by the responder
    std::vector<std::string> injections;
};

const char* const kAnswerTheClockCall = "inject=clock_adjtime:retval=0";

class HeldInTheStep : public testing::TestWithParam<StepHoldCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

TEST_P(HeldInTheStep, AsksTheKernelForThePrintedOffset) {
    SKIP_UNDER_EMULATION(test::kStraceSeesTheEmulator);
    const StepHoldCase& c = GetParam();
    std::vector<std::string> strace = {"strace", "-qq", "-e",
                                       "trace=capset,clock_adjtime,clock_settime"};
    for (const std::string& injection : c.injections) {
        strace.insert(strace.end(), {"-e", injection});
    }
    strace.insert(strace.end(), {TIMEPROBE_BINARY, "127.0.0.1", "/s"});
    const test::ProcessResult r = test::RunInPrivateNetwork(
        {NTP_RESPONDER_BINARY, "--offset", c.offset}, test::UnderPtrace(strace));
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.ends_with("Time was successfully synchronized\n")) << r.out;
    EXPECT_EQ(r.err.find("clock_settime"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(DELAYED)"), std::string::npos) << "not held:\n" << r.err;

    std::smatch offset;
    ASSERT_TRUE(std::regex_search(r.out, offset, std::regex("offset was (-?\\d+\\.\\d+) seconds")))
        << r.out;
    std::smatch call;
    ASSERT_TRUE(std::regex_search(
        r.err, call,
        std::regex("clock_adjtime\\(CLOCK_REALTIME, \\{modes=ADJ_SETOFFSET\\|ADJ_NANO, .*"
                   "time=\\{tv_sec=(-?\\d+), tv_usec=(\\d+)\\}")))
        << r.err;
    // The kernel takes an amount only with its nanoseconds in [0, 1e9), the
    // seconds rounded toward the past: -0.3 s is -1 s and 700 ms.
    const long long nanoseconds = std::stoll(call[2].str());
    EXPECT_LT(nanoseconds, 1'000'000'000) << r.err;
    const double asked =
        static_cast<double>(std::stoll(call[1].str())) + static_cast<double>(nanoseconds) / 1e9;
    // Within the millisecond that the step cuts, and the half microsecond
    // that the printed offset rounds.
    EXPECT_NEAR(asked, std::stod(offset[1].str()), 0.001 + 0.000'001) << r.err;

    // After the step, the clock privilege is gone.
    const std::string afterTheStep = call.suffix();
    EXPECT_NE(afterTheStep.find("{effective=0, permitted=0, inheritable=0}"), std::string::npos)
        << r.err;
}

const char* const kHoldThePrivilegeCalls = "inject=capget,capset:delay_exit=700000";
const char* const kHoldTheClockCall = "inject=clock_adjtime:retval=0:delay_enter=700000";

INSTANTIATE_TEST_SUITE_P(
    Table, HeldInTheStep,
    testing::Values(
        StepHoldCase{"PrivilegeCallsAhead", "2.5", {kHoldThePrivilegeCalls, kAnswerTheClockCall}},
        StepHoldCase{"PrivilegeCallsBehind", "-2.5", {kHoldThePrivilegeCalls, kAnswerTheClockCall}},
        // Held with the new time computed: set, it would lose the 0.7 s.
        StepHoldCase{"ClockCallAhead", "2.5", {kHoldTheClockCall}},
        StepHoldCase{"ClockCallBehind", "-2.5", {kHoldTheClockCall}},
        StepHoldCase{"ClockCallBehindUnderASecond", "-0.3", {kHoldTheClockCall}},
        StepHoldCase{"ClockCallNearlyNone", "0.001", {kHoldTheClockCall}}),
    test::CaseName());

}  // namespace
