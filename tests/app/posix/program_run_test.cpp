// Does the whole program in this process print its report before the step, and no step late?
// The whole program in this process, against our responder: Linux only, as
// it runs again inside a private network namespace (unshare) with the
// responder, a Linux program, on port 123.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "app/sntp_app.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_clock.h"
#include "tests/support/process.h"
#include "tests/support/test_hosts.h"

namespace {

const char* const kSynchronized = "Time was successfully synchronized\n";

// The whole program with a clock of the test's own: these run once more
// inside a private network namespace with our responder on port 123,
// started by ProgramWithItsOwnClock.RunsInAPrivateNetwork below.
struct ProgramCase {
    const char* name;
    std::vector<std::string> args;
    const char* tail;
    int exitStatus;
    std::size_t steps;
};

// What the responder of that run serves: its clock this far ahead of ours.
constexpr double kServedAhead = 2.5;
constexpr const char* kServedAheadText = "2.5";

double SecondsOf(std::chrono::system_clock::time_point instant) {
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

class InProgramRun : public testing::TestWithParam<ProgramCase> {
  protected:
    void SetUp() override {
        if (!test::InsideTestHosts()) {
            GTEST_SKIP() << "runs in its own namespace, from ProgramWithItsOwnClock";
        }
    }
};

// The whole program run in this process, on the clock that the caller has put
// in place; what it printed and its status.
struct InProgramResult {
    std::string out;
    int status;
};

InProgramResult RunInProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "timeprobe");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    CSNTPApp app;
    testing::internal::CaptureStdout();
    const int status = CWinApp::Run(static_cast<int>(args.size()), argv.data());
    return {testing::internal::GetCapturedStdout(), status};
}

TEST_P(InProgramRun, PrintsTheWholeReportBeforeTheStep) {
    test::FakeClock clock;  // reads the real time, and never sets it
    const auto before = std::chrono::system_clock::now();
    const auto [out, status] = RunInProgram(GetParam().args);
    const auto after = std::chrono::system_clock::now();

    const std::regex report(
        "Time was successfully retrieved from NTP server\n"
        "                            DD/MM/YYYY  HH:MM:SS.MS\n"
        "(.* Date was .*\n){4}"
        "Round trip delay was .*\n"
        "Local clock offset was .*\n"
        "Response Stratum: 2\n"
        "Response Leap Indicator: 0\n" +
        std::string(GetParam().tail));
    EXPECT_TRUE(std::regex_match(out, report)) << out;
    EXPECT_EQ(status, GetParam().exitStatus);
    EXPECT_TRUE(clock.sets.empty());
    ASSERT_EQ(clock.steps.size(), GetParam().steps);
    // Forward by the served offset. The measured offset is off by at most
    // half the round trip, which the run bounds, and the step drops what is
    // below a millisecond.
    const double slack = (SecondsOf(after) - SecondsOf(before)) / 2 + 0.002;
    for (const std::int64_t step : clock.steps) {
        EXPECT_NEAR(static_cast<double>(step) / 1e7, kServedAhead, slack);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, InProgramRun,
    testing::Values(ProgramCase{"Synchronizes", {"127.0.0.1", "/s"}, kSynchronized, 0, 1},
                    ProgramCase{"WithoutTheOptionNoStep", {"127.0.0.1"}, "", 0, 0}),
    test::CaseName());

// Held for 6 s next to a reading of the exchange, past the 5 s deadline: the
// run ends as one whose reply came too late, and the clock is not stepped.
// Outside the deadline, each hold would have gone wholly into the delay and
// stepped the clock by 3 s, forward or back.
using Hold = test::FakeClock::Hold;
using std::chrono::milliseconds;
// The query's two readings of the clock: T1, as the request leaves, and T4,
// as the reply is found.
constexpr int kSendTime = 1;
constexpr int kArrivalTime = 2;

struct HeldCase {
    const char* name;
    Hold hold;
};

class HeldPastTheDeadline : public testing::TestWithParam<HeldCase> {
  protected:
    void SetUp() override {
        if (!test::InsideTestHosts()) {
            GTEST_SKIP() << "runs in its own namespace, from ProgramWithItsOwnClock";
        }
    }
};

TEST_P(HeldPastTheDeadline, EndsWith10060AndNoStep) {
    test::FakeClock clock;
    clock.hold = GetParam().hold;
    const auto [out, status] = RunInProgram({"127.0.0.1", "/s"});
    EXPECT_EQ(out, "Failed to retrieve time from NTP server, Error:10060\n");
    EXPECT_EQ(status, 1);
    EXPECT_GE(clock.reads, GetParam().hold.reading) << "never held";
    EXPECT_TRUE(clock.sets.empty());
    EXPECT_TRUE(clock.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldPastTheDeadline,
    testing::Values(HeldCase{"AfterTheSendTime", {kSendTime, Hold::After, milliseconds(6000)}},
                    HeldCase{"BeforeTheArrivalTime",
                             {kArrivalTime, Hold::Before, milliseconds(6000)}}),
    test::CaseName());

TEST(ProgramWithItsOwnClock, RunsInAPrivateNetwork) {
    test::ExpectPassingInTestHosts("Table/InProgramRun.*", "127.0.0.1 localhost\n",
                                   {NTP_RESPONDER_BINARY, "--offset", kServedAheadText});
}

TEST(ProgramWithItsOwnClock, HeldPastTheDeadlineInAPrivateNetwork) {
    test::ExpectPassingInTestHosts("Table/HeldPastTheDeadline.*", "127.0.0.1 localhost\n",
                                   {NTP_RESPONDER_BINARY, "--offset", kServedAheadText});
}

}  // namespace
