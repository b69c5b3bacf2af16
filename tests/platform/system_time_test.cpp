// Do reading, setting and stepping the time act on the clock as asked, with a failure's reason?
#include "platform/system_time.h"

#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/case_name.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/calendar.h"
#include "platform/last_error.h"
#include "platform/system_headers.h"
#include "tests/support/fake_clock.h"

namespace {

using test::Utc;

// One clock reading as a count of 100-ns units since 1601, and the calendar record that it must
// come out as. The day of the week stands apart from `time`, since the test writes it into the
// expected record itself; 0 is Sunday.
struct ReadCase {
    const char* name;
    std::uint64_t reading;
    SYSTEMTIME time;
    int dayOfWeek;
};

class ReadSystemTimeFromTheClock : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadSystemTimeFromTheClock, GivesTheClockInWholeMilliseconds) {
    // The clock is not handed to ReadSystemTime, so the fake must exist, and hold its reading,
    // before the call.
    test::FakeClock clock;
    clock.reading = GetParam().reading;
    SYSTEMTIME t{};
    platform::ReadSystemTime(&t);
    SYSTEMTIME expected = GetParam().time;
    expected.wDayOfWeek = static_cast<std::uint16_t>(GetParam().dayOfWeek);
    // SYSTEMTIME is eight 16-bit fields without padding, so comparing the bytes checks each field
    // at once, the day of the week included.
    EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0)
        << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":" << t.wMinute << ":"
        << t.wSecond << "." << t.wMilliseconds << " day " << t.wDayOfWeek;
}

// The cut goes downward and never rounds: 459'999 units past the second are 45.9999 ms, and the
// record must say 45, not 46. A count of 0 is the start of 1601, a Monday.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadSystemTimeFromTheClock,
    testing::Values(ReadCase{"UnixEpoch", test::CountAt(0), Utc(1970, 1, 1), 4},
                    ReadCase{"DropsWhatIsBelowAMillisecond", test::CountAt(1704445387, 459'999),
                             Utc(2024, 1, 5, 9, 3, 7, 45), 5},
                    ReadCase{"Start", 0, Utc(1601, 1, 1), 1},
                    // Beyond what a calendar record may hold; SystemTimeToFileTime refuses it.
                    ReadCase{"PastTheLastYear", platform::kFileTimeCalendarEnd, Utc(30828, 1, 1),
                             6}),
    test::CaseName());

struct SetCase {
    const char* name;
    SYSTEMTIME time;
    std::uint64_t set;
};

// Setting hands the clock an absolute count, so a correct call leaves one entry in `sets` and none
// in `steps`.
class SetSystemTimeTo : public testing::TestWithParam<SetCase> {};

TEST_P(SetSystemTimeTo, SetsTheRealTimeClockToTheRecord) {
    test::FakeClock clock;
    ASSERT_TRUE(platform::SetSystemTimeTo(&GetParam().time));
    // Must stop the test on a mismatch, because the next line indexes the first entry.
    ASSERT_EQ(clock.sets.size(), 1u);
    EXPECT_EQ(clock.sets[0], GetParam().set);
    EXPECT_TRUE(clock.steps.empty());
}

// Puts a chosen day of the week into a copy of the record, so that a case can carry one that
// contradicts its date.
SYSTEMTIME WithDayOfWeek(SYSTEMTIME t, int dayOfWeek) {
    t.wDayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    return t;
}

// 45 ms become 450'000 units past the second. 1 January 2024 was a Monday, yet its record says 3,
// Wednesday, and must convert by the date alone. The last case lies 1 ms before 1970: second -1
// plus 9'990'000 units.
INSTANTIATE_TEST_SUITE_P(
    Table, SetSystemTimeTo,
    testing::Values(SetCase{"UnixEpoch", Utc(1970, 1, 1), test::CountAt(0)},
                    SetCase{"Milliseconds", Utc(2024, 1, 5, 9, 3, 7, 45),
                            test::CountAt(1704445387, 450'000)},
                    SetCase{"IgnoresTheDayOfWeek", WithDayOfWeek(Utc(2024, 1, 1), 3),
                            test::CountAt(1704067200)},
                    // The kernel refuses times before 1970; the record still converts exactly.
                    SetCase{"BeforeTheEpoch", Utc(1969, 12, 31, 23, 59, 59, 999),
                            test::CountAt(-1, 9'990'000)}),
    test::CaseName());

// `clockError` is what the fake clock answers, 0 for no failure; `error` is what the caller must
// find. `sets` tells the two kinds of refusal apart: 0 when the record is rejected before the
// clock is asked, 1 when the clock was asked and refused.
struct SetFailureCase {
    const char* name;
    SYSTEMTIME time;
    int clockError;
    int error;
    std::size_t sets;
};

class SetSystemTimeToFailure : public testing::TestWithParam<SetFailureCase> {};

TEST_P(SetSystemTimeToFailure, LeavesTheReasonInTheLastError) {
    test::FakeClock clock;
    clock.setError = GetParam().clockError;
    // Cleared first, so that a code left over from an earlier call cannot pass for this one's
    // reason.
    platform::SetLastError(0);
    EXPECT_FALSE(platform::SetSystemTimeTo(&GetParam().time));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(GetParam().error));
    EXPECT_EQ(clock.sets.size(), GetParam().sets);
}

// Month 13 and the zeroed record, whose month and day are 0, are no calendar dates and never reach
// the clock. The other two records are valid, so their error can only come from the clock.
INSTANTIATE_TEST_SUITE_P(
    Table, SetSystemTimeToFailure,
    testing::Values(SetFailureCase{"InvalidRecord", Utc(2024, 13, 1), 0, ERROR_INVALID_PARAMETER,
                                   0},
                    SetFailureCase{"Zeroed", SYSTEMTIME{}, 0, ERROR_INVALID_PARAMETER, 0},
                    SetFailureCase{"NoPrivilege", Utc(2024, 1, 1), ERROR_PRIVILEGE_NOT_HELD,
                                   ERROR_PRIVILEGE_NOT_HELD, 1},
                    SetFailureCase{"KernelRefusesTheTime", Utc(2024, 1, 1), ERROR_INVALID_PARAMETER,
                                   ERROR_INVALID_PARAMETER, 1}),
    test::CaseName());

// The amount that a step from a reading asks the clock for: the new time
// minus the time that the reading handed out, both in whole milliseconds.
struct StepCase {
    const char* name;
    std::uint64_t reading;
    std::int64_t added;  // to the time read, in 100-ns units, before the step
    std::int64_t step;
};

class StepSystemTime : public testing::TestWithParam<StepCase> {};

// Builds `to` from the record already read, not from the raw count, then converts it back, which
// cuts it to milliseconds a second time. The expected step is the difference of the two cut times.
TEST_P(StepSystemTime, MovesTheClockByTheNewTimeMinusTheReading) {
    const StepCase& c = GetParam();
    test::FakeClock clock;
    clock.reading = c.reading;
    SYSTEMTIME from{};
    platform::ReadSystemTime(&from);
    FILETIME fileTime{};
    ASSERT_TRUE(platform::SystemTimeToFileTime(&from, &fileTime));
    // A negative `added` wraps around as an unsigned number, and the wrapping addition then
    // subtracts it: -1 gives the count just below.
    fileTime = platform::MakeFileTime(platform::FileTimeCount(fileTime) +
                                      static_cast<std::uint64_t>(c.added));
    SYSTEMTIME to{};
    ASSERT_TRUE(platform::FileTimeToSystemTime(&fileTime, &to));

    EXPECT_TRUE(platform::StepSystemTime(&from, &to));
    // Comparing the whole vector also proves that there was exactly one step; the case that adds
    // nothing still expects a step of 0.
    EXPECT_EQ(clock.steps, std::vector<std::int64_t>{c.step});
    EXPECT_TRUE(clock.sets.empty());
}

constexpr std::uint64_t kReading = test::CountAt(1704445387, 456'789);  // 09:03:07.0456789

// The reading is cut to 45 ms. Ahead: 45 ms plus 1234.5679 ms is 1279.5679, cut to 1279, so the
// step is 1234 ms or 12'340'000 units. One unit behind: 44.9999 ms is cut to 44, so a single unit
// becomes a whole millisecond back.
INSTANTIATE_TEST_SUITE_P(Table, StepSystemTime,
                         testing::Values(StepCase{"Ahead", kReading, 12'345'679, 12'340'000},
                                         // A time before the reading is a step back.
                                         StepCase{"Behind", kReading, -2'500'000, -2'500'000},
                                         StepCase{"BelowAMillisecondBehind", kReading, -1, -10'000},
                                         StepCase{"None", kReading, 0, 0},
                                         StepCase{"FromTheEpoch", test::CountAt(0), -10'000'000,
                                                  -10'000'000}),
                         test::CaseName());

struct StepFailureCase {
    const char* name;
    SYSTEMTIME from;
    SYSTEMTIME to;
    int clockError;
    int error;
    std::size_t steps;
};

class StepSystemTimeFailure : public testing::TestWithParam<StepFailureCase> {};

TEST_P(StepSystemTimeFailure, LeavesTheReasonInTheLastError) {
    const StepFailureCase& c = GetParam();
    test::FakeClock clock;
    // The one `setError` of the fake makes steps fail as well as settings.
    clock.setError = c.clockError;
    platform::SetLastError(0);
    EXPECT_FALSE(platform::StepSystemTime(&c.from, &c.to));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(c.error));
    EXPECT_EQ(clock.steps.size(), c.steps);
    EXPECT_TRUE(clock.sets.empty());
}

// Each of the two records is invalid in turn while the other is valid, so both must be checked
// before the clock is asked; only the refused privilege leaves a recorded step.
INSTANTIATE_TEST_SUITE_P(
    Table, StepSystemTimeFailure,
    testing::Values(StepFailureCase{"InvalidFrom", Utc(2024, 13, 1), Utc(2024, 1, 1), 0,
                                    ERROR_INVALID_PARAMETER, 0},
                    StepFailureCase{"InvalidTo", Utc(2024, 1, 1), SYSTEMTIME{}, 0,
                                    ERROR_INVALID_PARAMETER, 0},
                    StepFailureCase{"NoPrivilege", Utc(2024, 1, 1), Utc(2024, 1, 2),
                                    ERROR_PRIVILEGE_NOT_HELD, ERROR_PRIVILEGE_NOT_HELD, 1}),
    test::CaseName());

// An earlier reading must not turn a setting into a step. The clock stands at 45.6789 ms past the
// second, and the record read from it sets 45 ms, the 450'000 units expected below.
TEST(SetSystemTimeToAfterAReading, StillSets) {
    test::FakeClock clock;
    clock.reading = kReading;
    SYSTEMTIME time{};
    platform::ReadSystemTime(&time);
    EXPECT_TRUE(platform::SetSystemTimeTo(&time));
    EXPECT_TRUE(clock.steps.empty());
    EXPECT_EQ(clock.sets, std::vector<std::uint64_t>{test::CountAt(1704445387, 450'000)});
}

// No fake clock here: the test reads the machine's time, and fails where that is set before 2024.
TEST(ReadSystemTime, IsAValidCalendarTimeNow) {
    SYSTEMTIME now{};
    platform::ReadSystemTime(&now);
    FILETIME fileTime{};
    EXPECT_TRUE(platform::SystemTimeToFileTime(&now, &fileTime));
    EXPECT_GE(now.wYear, 2024);
}

TEST(ReadSystemTimeAsFileTime, LiesBetweenTwoCalendarReadingsAroundIt) {
    SYSTEMTIME before{};
    SYSTEMTIME after{};
    FILETIME now{};
    platform::ReadSystemTime(&before);
    platform::ReadSystemTimeAsFileTime(&now);
    platform::ReadSystemTime(&after);
    FILETIME first{};
    FILETIME last{};
    ASSERT_TRUE(platform::SystemTimeToFileTime(&before, &first));
    ASSERT_TRUE(platform::SystemTimeToFileTime(&after, &last));
    // The calendar readings are cut to whole milliseconds; the count is not.
    EXPECT_LE(platform::FileTimeCount(first), platform::FileTimeCount(now));
    // The later reading may have lost up to 9'999 units in the cut, so the count can lie above it,
    // but by less than one millisecond: 456'789 against 450'000, for example.
    EXPECT_LT(platform::FileTimeCount(now), platform::FileTimeCount(last) + 10'000);
}

}  // namespace
