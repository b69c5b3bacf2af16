// Does the step round its adjustment as designed, and move the clock only when it says so?
#include "app/clock_sync_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "platform/calendar.h"
#include "platform/system_headers.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_clock.h"
#include "tests/support/wine.h"

namespace {

struct AdjustmentCase {
    const char* name;
    double offset;
    std::int64_t units;
};

class Adjustment : public testing::TestWithParam<AdjustmentCase> {};

TEST_P(Adjustment, AddsAHalfThenTruncatesTowardZero) {
    EXPECT_EQ(ClockAdjustment(GetParam().offset), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Table, Adjustment,
                         testing::Values(AdjustmentCase{"Ahead", 1.23456789, 12'345'679},
                                         AdjustmentCase{"Behind", -1.23456789, -12'345'678},
                                         AdjustmentCase{"QuarterAhead", 0.25, 2'500'000},
                                         AdjustmentCase{"QuarterBehind", -0.25, -2'499'999},
                                         AdjustmentCase{"TinyAhead", 0.00000012, 1},
                                         AdjustmentCase{"TinyBehind", -0.00000012, 0},
                                         AdjustmentCase{"Zero", 0.0, 0},
                                         AdjustmentCase{"NearlyAnHour", 3599.9, 35'999'000'000}),
                         test::CaseName());

const std::string kRefused =
    "Time difference was greater was 1 hour, not synchronizing clock\n"
    "You should first set the time manually to the approximate time\n";
const std::string kNotSynchronized = "Server is not synchronized, not synchronizing clock\n";
const std::string kSynchronized = "Time was successfully synchronized\n";

// 2024-01-05 09:03:07.045678901 UTC (the seam keeps 07.0456789), which the
// step reads as 09:03:07.045.
constexpr std::uint64_t kNow = test::CountAt(1704445387, 456'789);
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct StepCase {
    const char* name;
    double offset;
    int leapIndicator;
    int stratum;
    std::uint64_t reading;
    int clockError;
    std::string output;
    int reads;
    // The amount the clock was asked to move by, in 100-ns units, if it was:
    // the new time minus the reading it was computed from, so the offset cut
    // to whole milliseconds (toward the past, as the new time is).
    std::optional<std::int64_t> step;
};

StepCase Applied(const char* name, double offset, std::int64_t step) {
    return {name, offset, 0, 2, kNow, 0, kSynchronized, 1, step};
}

StepCase Refused(const char* name, double offset, int leapIndicator = 0, int stratum = 2,
                 const std::string& output = kRefused) {
    return {name, offset, leapIndicator, stratum, kNow, 0, output, 0, std::nullopt};
}

class Step : public testing::TestWithParam<StepCase> {};

TEST_P(Step, PrintsItsOutcomeAndMovesTheClockOnlyWhenItSaysSo) {
    const StepCase& c = GetParam();
    if (test::UnderWine() && c.reading >= platform::kFileTimeCalendarEnd) {
        GTEST_SKIP() << "Wine differs from Windows: its SystemTimeToFileTime takes the year 30828";
    }
    test::FakeClock clock;
    clock.reading = c.reading;
    clock.setError = c.clockError;
    NtpQueryResult result{};
    result.clockOffset = c.offset;
    result.leapIndicator = c.leapIndicator;
    result.stratum = c.stratum;
    CNtpQueryClient client;

    testing::internal::CaptureStdout();
    const bool synchronized = SynchronizeClock(client, result);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);

    EXPECT_EQ(synchronized, c.output == kSynchronized);
    // The driver gives the privilege up first exactly for what is refused.
    EXPECT_EQ(StepRefusalOf(result) == StepRefusal::None, c.reads == 1);
    EXPECT_EQ(clock.reads, c.reads);
    // A step computed from a reading is always a move, never a setting.
    EXPECT_TRUE(clock.sets.empty());
    if (c.step) {
        ASSERT_EQ(clock.steps.size(), 1u);
        EXPECT_EQ(clock.steps[0], *c.step);
    } else {
        EXPECT_TRUE(clock.steps.empty());
    }
    EXPECT_FALSE(client.ReleaseClockPrivilege());  // no token is left held
}

INSTANTIATE_TEST_SUITE_P(
    Table, Step,
    testing::Values(
        // 09:03:07.045 + 1.2345679 s is 09:03:08.279 in whole milliseconds.
        Applied("Ahead", 1.23456789, 12'340'000), Applied("Behind", -0.25, -2'500'000),
        Applied("Zero", 0.0, 0), Applied("BelowAMillisecondAheadIsDropped", 0.0009, 0),
        // 09:03:07.045 - 0.0004 s is 09:03:07.0446, which the record cuts to .044.
        Applied("BelowAMillisecondBehindIsAWholeOne", -0.0004, -10'000),
        Applied("JustUnderAnHourAhead", 3599.9, 35'999'000'000),
        Applied("JustUnderAnHourBehind", -3599.9, -35'999'000'000), Refused("AnHourAhead", 3600.0),
        Refused("AnHourBehind", -3600.0), Refused("NotANumber", std::nan("")),
        Refused("Infinite", kInfinity), Refused("InfiniteBehind", -kInfinity),
        // An unsynchronised server is refused before its offset is looked at.
        Refused("LeapIndicator3", 7200.0, 3, 2, kNotSynchronized),
        Refused("KissOfDeath", 0.5, 0, 0, kNotSynchronized),
        Refused("StratumAbove15", 0.5, 0, 16, kNotSynchronized),
        // A clock that reads past year 30827 cannot be a calendar record.
        StepCase{"CurrentTimeNotConvertible", 0.5, 0, 2, platform::kFileTimeCalendarEnd, 0,
                 "Failed to convert current SYSTEMTIME to FILETIME, Error:87\n", 1, std::nullopt},
        // One second before 1601 wraps round to a count no calendar holds.
        StepCase{"NewTimeNotConvertible", -1.0, 0, 2, 0, 0,
                 "Failed to convert new FILETIME to SYSTEMTIME, Error:87\n", 1, std::nullopt},
        StepCase{"NoPrivilege", 0.5, 0, 2, kNow, ERROR_PRIVILEGE_NOT_HELD,
                 "Failed to set the local time. Error:1314\n", 1, 5'000'000},
        StepCase{"KernelRefusesTheStep", -0.5, 0, 2, kNow, ERROR_INVALID_PARAMETER,
                 "Failed to set the local time. Error:87\n", 1, -5'000'000}),
    test::CaseName());

}  // namespace
