// Does the deadline's clock count the time that the machine spends suspended?
// The clock of the reply's deadline goes on while the machine is suspended,
// as the system clock that the exchange's timestamps come from does: on a
// clock that stood still meanwhile, a wait across a suspend would outlast
// the suspend, and the reply found after it would be taken. A time namespace
// of the test's own (unshare -T) sets the clock that counts a suspend,
// CLOCK_BOOTTIME, a million seconds ahead of CLOCK_MONOTONIC, which does not,
// as after a suspend of 11.6 days; there the deadline's clock must read the
// one that counted them.
#include "platform/monotonic_clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/process.h"

namespace {

constexpr const char* kSuspendedSeconds = "1000000";

std::chrono::nanoseconds Reading(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The boot-time offset of this process's time namespace, in seconds, as the
// kernel lists it ("boottime SECONDS NANOSECONDS"); empty where it lists none.
std::string BoottimeOffset() {
    std::ifstream offsets("/proc/self/timens_offsets");
    std::string clock;
    std::string seconds;
    std::string nanoseconds;
    while (offsets >> clock >> seconds >> nanoseconds) {
        if (clock == "boottime") {
            return seconds;
        }
    }
    return "";
}

TEST(DeadlineClockAfterASuspend, ReadsTheClockThatCountedIt) {
    if (BoottimeOffset() != kSuspendedSeconds) {
        GTEST_SKIP() << "runs in a time namespace of its own, from DeadlineClock.CountsASuspend";
    }
    const auto before = Reading(CLOCK_BOOTTIME);
    const auto now = platform::MonotonicNow();
    const auto after = Reading(CLOCK_BOOTTIME);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(DeadlineClock, CountsASuspend) {
    const std::vector<std::string> timeNamespace = {"unshare", "-rT", "--boottime",
                                                    kSuspendedSeconds};
    std::vector<std::string> probe = timeNamespace;
    probe.push_back("true");
    if (const test::ProcessResult made = test::RunProcess(probe); made.exitStatus != 0) {
        GTEST_SKIP() << "no user and time namespace can be made here: " << made.err;
    }
    std::vector<std::string> run = timeNamespace;
    const std::vector<std::string> again =
        test::ThisProgramAgain({"--gtest_filter=DeadlineClockAfterASuspend.*"});
    run.insert(run.end(), again.begin(), again.end());
    const test::ProcessResult r = test::RunProcess(run);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
