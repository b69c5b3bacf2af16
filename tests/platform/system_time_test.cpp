#include "platform/system_time.h"
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/case_name.h"

#include <cstring>
#include <vector>

#include "platform/last_error.h"
#include "platform/system_headers.h"
#include "tests/support/fake_clock.h"
#include "tests/support/wine.h"

namespace {

using test::Utc;

struct CountCase {
    const char* name;
    SYSTEMTIME time;
    std::uint64_t count;
    int dayOfWeek;
};

class CalendarCount : public testing::TestWithParam<CountCase> {};

TEST_P(CalendarCount, ConvertsBothWays) {
    const CountCase& c = GetParam();
    FILETIME fileTime{};
    ASSERT_TRUE(platform::SystemTimeToFileTime(&c.time, &fileTime));
    EXPECT_EQ(platform::FileTimeCount(fileTime), c.count);

    SYSTEMTIME back{};
    ASSERT_TRUE(platform::FileTimeToSystemTime(&fileTime, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    EXPECT_EQ(back.wMinute, c.time.wMinute);
    EXPECT_EQ(back.wSecond, c.time.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalendarCount,
    testing::Values(CountCase{"Start", Utc(1601, 1, 1), 0, 1},
                    CountCase{"Base1900", Utc(1900, 1, 1), 94354848000000000, 1},
                    CountCase{"UnixEpoch", Utc(1970, 1, 1), 116444736000000000, 4},
                    CountCase{"LeapDay2000", Utc(2000, 2, 29, 12, 0, 0, 1), 125962992000010000, 2},
                    CountCase{"Base2036", Utc(2036, 2, 7, 6, 28, 16), 137304520960000000, 4},
                    CountCase{"LastYear", Utc(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0,
                              5}),
    test::CaseName());

struct InvalidCase {
    const char* name;
    SYSTEMTIME time;
};

class InvalidCalendar : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidCalendar, FailsWithInvalidParameterAndWritesNothing) {
    if (test::WineTakesThisInvalidRecord(GetParam().time)) {
        GTEST_SKIP() << test::kWineTakesFebruary29;
    }
    FILETIME fileTime{0x1234, 0x5678};
    platform::SetLastError(0);
    EXPECT_FALSE(platform::SystemTimeToFileTime(&GetParam().time, &fileTime));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(fileTime.dwLowDateTime, 0x1234u);
    EXPECT_EQ(fileTime.dwHighDateTime, 0x5678u);
}

INSTANTIATE_TEST_SUITE_P(Table, InvalidCalendar,
                         testing::Values(InvalidCase{"Zeroed", SYSTEMTIME{}},
                                         InvalidCase{"Year1600", Utc(1600, 12, 31)},
                                         InvalidCase{"Month13", Utc(2024, 13, 1)},
                                         InvalidCase{"Feb29NotLeap", Utc(2023, 2, 29)},
                                         InvalidCase{"Feb29Of1900", Utc(1900, 2, 29)},
                                         InvalidCase{"April31", Utc(2024, 4, 31)},
                                         InvalidCase{"Hour24", Utc(2024, 1, 1, 24)},
                                         InvalidCase{"Second60", Utc(2024, 1, 1, 0, 0, 60)},
                                         InvalidCase{"Ms1000", Utc(2024, 1, 1, 0, 0, 0, 1000)}),
                         test::CaseName());

TEST(FileTimeToSystemTime, DropsWhatIsBelowAMillisecond) {
    const FILETIME fileTime = platform::MakeFileTime(116444736000000000 + 9'999);
    SYSTEMTIME t{};
    ASSERT_TRUE(platform::FileTimeToSystemTime(&fileTime, &t));
    EXPECT_EQ(t.wMilliseconds, 0);
    EXPECT_EQ(t.wSecond, 0);
}

TEST(FileTimeToSystemTime, RefusesCountsFrom2To63) {
    const FILETIME fileTime = platform::MakeFileTime(std::uint64_t{1} << 63);
    SYSTEMTIME t{};
    platform::SetLastError(0);
    EXPECT_FALSE(platform::FileTimeToSystemTime(&fileTime, &t));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

struct ReadCase {
    const char* name;
    std::uint64_t reading;
    SYSTEMTIME time;
    int dayOfWeek;
};

class ReadSystemTimeFromTheClock : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadSystemTimeFromTheClock, GivesTheClockInWholeMilliseconds) {
    test::FakeClock clock;
    clock.reading = GetParam().reading;
    SYSTEMTIME t{};
    platform::ReadSystemTime(&t);
    SYSTEMTIME expected = GetParam().time;
    expected.wDayOfWeek = static_cast<std::uint16_t>(GetParam().dayOfWeek);
    EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0)
        << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":" << t.wMinute << ":"
        << t.wSecond << "." << t.wMilliseconds << " day " << t.wDayOfWeek;
}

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

class SetSystemTimeTo : public testing::TestWithParam<SetCase> {};

TEST_P(SetSystemTimeTo, SetsTheRealTimeClockToTheRecord) {
    test::FakeClock clock;
    ASSERT_TRUE(platform::SetSystemTimeTo(&GetParam().time));
    ASSERT_EQ(clock.sets.size(), 1u);
    EXPECT_EQ(clock.sets[0], GetParam().set);
    EXPECT_TRUE(clock.steps.empty());
}

SYSTEMTIME WithDayOfWeek(SYSTEMTIME t, int dayOfWeek) {
    t.wDayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    return t;
}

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
    platform::SetLastError(0);
    EXPECT_FALSE(platform::SetSystemTimeTo(&GetParam().time));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(GetParam().error));
    EXPECT_EQ(clock.sets.size(), GetParam().sets);
}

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

// What the clock is asked for when a StepFromReading lives: each setting
// that follows a reading moves the clock by the new time minus the time the
// reading handed out (in whole milliseconds); any other setting sets it.
enum class Order { ReadThenSet, SetOnly, ReadThenSetTwice, ReadOutsideThenSetInside };

struct ScopeCase {
    const char* name;
    std::uint64_t reading;
    Order order;
    std::int64_t added;  // to the time read, in 100-ns units, before setting it
    std::vector<std::int64_t> steps;
    std::vector<std::uint64_t> sets;
};

class StepFromReading : public testing::TestWithParam<ScopeCase> {};

TEST_P(StepFromReading, StepsOnlyASettingThatFollowsAReading) {
    const ScopeCase& c = GetParam();
    test::FakeClock clock;
    clock.reading = c.reading;
    SYSTEMTIME time{};
    const auto setReadingPlusAdded = [&] {
        FILETIME fileTime{};
        ASSERT_TRUE(platform::SystemTimeToFileTime(&time, &fileTime));
        fileTime = platform::MakeFileTime(platform::FileTimeCount(fileTime) +
                                          static_cast<std::uint64_t>(c.added));
        SYSTEMTIME wanted{};
        ASSERT_TRUE(platform::FileTimeToSystemTime(&fileTime, &wanted));
        EXPECT_TRUE(platform::SetSystemTimeTo(&wanted));
    };
    if (c.order == Order::ReadOutsideThenSetInside) {
        platform::ReadSystemTime(&time);
    }
    {
        const platform::StepFromReading step;
        if (c.order == Order::SetOnly) {
            time = Utc(2024, 1, 5, 9, 3, 7, 45);
        } else if (c.order != Order::ReadOutsideThenSetInside) {
            platform::ReadSystemTime(&time);
        }
        setReadingPlusAdded();
        if (c.order == Order::ReadThenSetTwice) {
            setReadingPlusAdded();
        }
    }
    EXPECT_EQ(clock.steps, c.steps);
    EXPECT_EQ(clock.sets, c.sets);
}

constexpr std::uint64_t kReading = test::CountAt(1704445387, 456'789);  // 09:03:07.0456789

INSTANTIATE_TEST_SUITE_P(
    Table, StepFromReading,
    testing::Values(
        ScopeCase{"Ahead", kReading, Order::ReadThenSet, 12'345'679, {12'340'000}, {}},
        // A time before the reading is a step back.
        ScopeCase{"Behind", kReading, Order::ReadThenSet, -2'500'000, {-2'500'000}, {}},
        ScopeCase{"BelowAMillisecondBehind", kReading, Order::ReadThenSet, -1, {-10'000}, {}},
        ScopeCase{"None", kReading, Order::ReadThenSet, 0, {0}, {}},
        ScopeCase{
            "FromTheEpoch", test::CountAt(0), Order::ReadThenSet, -10'000'000, {-10'000'000}, {}},
        // Without a reading to be computed from, the time is the caller's own.
        ScopeCase{
            "NoReading", kReading, Order::SetOnly, 0, {}, {test::CountAt(1704445387, 450'000)}},
        ScopeCase{"AReadingServesOneSetting",
                  kReading,
                  Order::ReadThenSetTwice,
                  20'000,
                  {20'000},
                  {test::CountAt(1704445387, 470'000)}},
        ScopeCase{"AReadingBeforeTheScopeIsNone",
                  kReading,
                  Order::ReadOutsideThenSetInside,
                  20'000,
                  {},
                  {test::CountAt(1704445387, 470'000)}}),
    test::CaseName());

TEST(StepFromReading, AReadingNoCalendarHoldsIsNoBaseForAStep) {
    test::FakeClock clock;
    clock.reading = std::uint64_t{1} << 63;
    const platform::StepFromReading step;
    SYSTEMTIME time = Utc(2024, 1, 5, 9, 3, 7, 45);
    platform::ReadSystemTime(&time);  // cannot convert the reading; leaves the record
    EXPECT_TRUE(platform::SetSystemTimeTo(&time));
    EXPECT_TRUE(clock.steps.empty());
    EXPECT_EQ(clock.sets, std::vector<std::uint64_t>{test::CountAt(1704445387, 450'000)});
}

TEST(StepFromReading, OutsideOneAReadingThenASettingSets) {
    test::FakeClock clock;
    clock.reading = kReading;
    SYSTEMTIME time{};
    platform::ReadSystemTime(&time);
    EXPECT_TRUE(platform::SetSystemTimeTo(&time));
    EXPECT_TRUE(clock.steps.empty());
    EXPECT_EQ(clock.sets, std::vector<std::uint64_t>{test::CountAt(1704445387, 450'000)});
}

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
    EXPECT_LT(platform::FileTimeCount(now), platform::FileTimeCount(last) + 10'000);
}

TEST(SystemTimeToFileTime, EndsOneMillisecondBeforeTheCalendarEnd) {
    const SYSTEMTIME last = Utc(30827, 12, 31, 23, 59, 59, 999);
    FILETIME fileTime{};
    ASSERT_TRUE(platform::SystemTimeToFileTime(&last, &fileTime));
    EXPECT_EQ(platform::FileTimeCount(fileTime) + 10'000, platform::kFileTimeCalendarEnd);
}

}  // namespace
