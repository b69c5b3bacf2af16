// Do calendar times and 100-ns counts convert both ways, and is what is invalid refused?
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/case_name.h"

#include "platform/last_error.h"
#include "platform/system_headers.h"
#include "tests/support/wine.h"

namespace {

using test::Utc;

// One moment in three forms that must agree: calendar fields, 100-ns units since 1601-01-01, and
// the weekday, with 0 for Sunday. The weekday has its own field, so the time handed in need not
// carry a right one.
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
    // Asserted, because the way back below starts from this result.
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

// Base1900 is 299 years of 365 days plus 72 leap days after Start: 109207 days of 864000000000
// units. Base2036 lies 2^32 seconds after Base1900, where the 32-bit seconds of an NTP timestamp
// wrap. The single millisecond of LeapDay2000 is the 10000 at the end of its count.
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
    // Asked before any conversion, since the skip leaves the test at once.
    if (test::WineTakesThisInvalidRecord(GetParam().time)) {
        GTEST_SKIP() << test::kWineTakesFebruary29;
    }
    // Both halves start from known nonzero values, so that a partial write by the refused call
    // shows.
    FILETIME fileTime{0x1234, 0x5678};
    // Cleared first, so that an error left by an earlier call cannot pass for this one's.
    platform::SetLastError(0);
    EXPECT_FALSE(platform::SystemTimeToFileTime(&GetParam().time, &fileTime));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(fileTime.dwLowDateTime, 0x1234u);
    EXPECT_EQ(fileTime.dwHighDateTime, 0x5678u);
}

// Year1600 is the day just before count 0. 1900 divides by 100 but not by 400 and so has no
// February 29, unlike 2000 in the table above. Second 60 is refused too: the calendar has no leap
// seconds.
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
    // A millisecond is 10'000 units, so 9'999 is the largest remainder that must vanish; rounding
    // to the nearest would give millisecond 1.
    const FILETIME fileTime = platform::MakeFileTime(116444736000000000 + 9'999);
    SYSTEMTIME t{};
    ASSERT_TRUE(platform::FileTimeToSystemTime(&fileTime, &t));
    EXPECT_EQ(t.wMilliseconds, 0);
    EXPECT_EQ(t.wSecond, 0);
}

TEST(FileTimeToSystemTime, RefusesCountsFrom2To63) {
    // The lowest count with the top bit set, which a signed 64-bit reading would take as negative.
    const FILETIME fileTime = platform::MakeFileTime(std::uint64_t{1} << 63);
    SYSTEMTIME t{};
    platform::SetLastError(0);
    EXPECT_FALSE(platform::FileTimeToSystemTime(&fileTime, &t));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

TEST(SystemTimeToFileTime, EndsOneMillisecondBeforeTheCalendarEnd) {
    const SYSTEMTIME last = Utc(30827, 12, 31, 23, 59, 59, 999);
    FILETIME fileTime{};
    ASSERT_TRUE(platform::SystemTimeToFileTime(&last, &fileTime));
    // The end is exclusive: the last valid millisecond, 0x7FFF35F4F06C58F0, plus its 10'000 units
    // gives 0x7FFF35F4F06C8000.
    EXPECT_EQ(platform::FileTimeCount(fileTime) + 10'000, platform::kFileTimeCalendarEnd);
}

}  // namespace
