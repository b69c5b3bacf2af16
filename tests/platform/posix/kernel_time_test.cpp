// Does a count become the kernel's seconds and nanoseconds, in range, whatever its sign?
// The one conversion between the seam's 100-ns counts and the kernel's
// seconds and nanoseconds. The kernel refuses a step whose nanoseconds lie
// outside [0, 1e9), so a negative amount must be whole seconds rounded toward
// the past plus a positive rest; a truncating division gets this wrong.
#include "platform/posix/kernel_time.h"
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/case_name.h"
#include "tests/support/fake_clock.h"

namespace {

struct SplitCase {
    const char* name;
    std::int64_t units;
    std::int64_t seconds;
    long nanoseconds;
};

class KernelTime : public testing::TestWithParam<SplitCase> {};

TEST_P(KernelTime, KeepsTheNanosecondsInRangeWhateverTheSign) {
    const timespec time = platform::KernelTimeOf(GetParam().units);
    EXPECT_EQ(time.tv_sec, GetParam().seconds);
    EXPECT_EQ(time.tv_nsec, GetParam().nanoseconds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KernelTime,
    testing::Values(SplitCase{"Zero", 0, 0, 0}, SplitCase{"OneUnit", 1, 0, 100},
                    SplitCase{"OneUnitBack", -1, -1, 999'999'900},
                    SplitCase{"WholeSecondBack", -10'000'000, -1, 0},
                    SplitCase{"QuarterBack", -2'500'000, -1, 750'000'000},
                    SplitCase{"AheadWithARest", 12'340'000, 1, 234'000'000},
                    SplitCase{"BackWithARest", -12'340'000, -2, 766'000'000},
                    SplitCase{"NearlyAnHourBack", -35'999'000'000, -3600, 100'000'000},
                    SplitCase{"NearlyAnHourAhead", 35'999'999'999, 3599, 999'999'900}),
    test::CaseName());

struct CountCase {
    const char* name;
    timespec time;
    std::uint64_t count;
};

class CountOfKernelTime : public testing::TestWithParam<CountCase> {};

TEST_P(CountOfKernelTime, ConvertsBothWaysBelow100Nanoseconds) {
    const CountCase& c = GetParam();
    EXPECT_EQ(platform::FileTimeCountOf(c.time), c.count);
    const timespec back = platform::KernelTimeOfCount(c.count);
    EXPECT_EQ(back.tv_sec, c.time.tv_sec);
    EXPECT_EQ(back.tv_nsec, c.time.tv_nsec - c.time.tv_nsec % 100);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountOfKernelTime,
    testing::Values(CountCase{"UnixEpoch", {0, 0}, 116'444'736'000'000'000},
                    CountCase{"DropsBelow100Nanoseconds",
                              {1704445387, 45'678'901},
                              test::CountAt(1704445387, 456'789)},
                    CountCase{"JustBeforeTheEpoch", {-1, 999'999'999}, 116'444'735'999'999'999},
                    CountCase{"Start1601", {-11'644'473'600, 0}, 0},
                    // Where 32-bit counts end: the NTP era of 2036, a signed
                    // 32-bit time_t (2038), an unsigned one (2106).
                    CountCase{"NtpEra2036", {2'085'978'496, 0}, 137'304'520'960'000'000},
                    CountCase{"LastSecondOf32BitTime",
                              {2'147'483'647, 999'999'900},
                              test::CountAt(2'147'483'647, 9'999'999)},
                    CountCase{"Past2038", {2'147'483'648, 0}, test::CountAt(2'147'483'648)},
                    CountCase{"Past2106", {4'294'967'296, 0}, test::CountAt(4'294'967'296)}),
    test::CaseName());

}  // namespace
