#include "app/clock_sync_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "platform/error_numbers.h"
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

const char* const kRefused =
    "Time difference was greater was 1 hour, not synchronizing clock\n"
    "You should first set the time manually to the approximate time\n";
const char* const kNotSynchronized = "Server is not synchronized, not synchronizing clock\n";
const char* const kSynchronized = "Time was successfully synchronized\n";

// 2024-01-05 09:03:07.045678901 UTC, which the step reads as 09:03:07.045.
constexpr platform::ClockTime kNow{1704445387, 45'678'901};
// 30828-01-01 00:00:00 UTC, the first time past the calendar's range.
constexpr std::int64_t kYear30828 = 910'670'515'200;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct StepCase {
    const char* name;
    double offset;
    int leapIndicator;
    int stratum;
    platform::ClockTime reading;
    int clockError;
    const char* output;
    int reads;
    std::optional<platform::ClockTime> set;  // what the clock was set to, if it was
};

StepCase Applied(const char* name, double offset, platform::ClockTime set) {
    return {name, offset, 0, 2, kNow, 0, kSynchronized, 1, set};
}

StepCase Refused(const char* name, double offset, int leapIndicator = 0, int stratum = 2,
                 const char* output = kRefused) {
    return {name, offset, leapIndicator, stratum, kNow, 0, output, 0, std::nullopt};
}

class Step : public testing::TestWithParam<StepCase> {};

TEST_P(Step, PrintsItsOutcomeAndSetsTheClockOnlyWhenItSaysSo) {
    const StepCase& c = GetParam();
    if (test::UnderWine() && c.reading.seconds >= kYear30828) {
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
    EXPECT_EQ(clock.reads, c.reads);
    if (c.set) {
        ASSERT_EQ(clock.sets.size(), 1u);
        EXPECT_EQ(clock.sets[0].seconds, c.set->seconds);
        EXPECT_EQ(clock.sets[0].nanoseconds, c.set->nanoseconds);
    } else if (c.clockError == 0) {
        EXPECT_TRUE(clock.sets.empty());
    }
    EXPECT_FALSE(client.HoldsToken());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Step,
    testing::Values(
        // 09:03:07.045 + 1.2345679 s, in whole milliseconds.
        Applied("Ahead", 1.23456789, {1704445388, 279'000'000}),
        Applied("Behind", -0.25, {1704445386, 795'000'000}),
        Applied("ZeroSetsTheTimeReadInWholeMilliseconds", 0.0, {1704445387, 45'000'000}),
        Applied("BelowAMillisecondIsDropped", 0.0009, {1704445387, 45'000'000}),
        Applied("JustUnderAnHourAhead", 3599.9, {1704448986, 945'000'000}),
        Applied("JustUnderAnHourBehind", -3599.9, {1704441787, 145'000'000}),
        Refused("AnHourAhead", 3600.0), Refused("AnHourBehind", -3600.0),
        Refused("NotANumber", std::nan("")), Refused("Infinite", kInfinity),
        Refused("InfiniteBehind", -kInfinity),
        // An unsynchronised server is refused before its offset is looked at.
        Refused("LeapIndicator3", 7200.0, 3, 2, kNotSynchronized),
        Refused("KissOfDeath", 0.5, 0, 0, kNotSynchronized),
        Refused("StratumAbove15", 0.5, 0, 16, kNotSynchronized),
        // A clock that reads past year 30827 cannot be a calendar record.
        StepCase{"CurrentTimeNotConvertible",
                 0.5,
                 0,
                 2,
                 {kYear30828, 0},
                 0,
                 "Failed to convert current SYSTEMTIME to FILETIME, Error:87\n",
                 1,
                 std::nullopt},
        // One second before 1601 wraps round to a count no calendar holds.
        StepCase{"NewTimeNotConvertible",
                 -1.0,
                 0,
                 2,
                 {-11644473600, 0},
                 0,
                 "Failed to convert new FILETIME to SYSTEMTIME, Error:87\n",
                 1,
                 std::nullopt},
        StepCase{"NoPrivilege", 0.5, 0, 2, kNow, ERROR_PRIVILEGE_NOT_HELD,
                 "Failed to set the local time. Error:1314\n", 1, std::nullopt},
        StepCase{"KernelRefusesTheTime", 0.5, 0, 2, kNow, ERROR_INVALID_PARAMETER,
                 "Failed to set the local time. Error:87\n", 1, std::nullopt}),
    test::CaseName());

}  // namespace
