// Do NTP timestamps and calendar times convert both ways, across eras, to the millisecond?
#include "sntp/ntp_timestamp.h"

#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_clock.h"
#include "tests/support/wine.h"

#include <ostream>
#include <string>

#include "platform/calendar.h"
#include "platform/system_time.h"

namespace {

using test::Utc;

// Turns a calendar time into text, so that EXPECT_EQ can compare two of them and a mismatch prints
// as readable dates. The buffer suffices for all field values: seven 16-bit numbers of at most
// five digits, six separators and the terminator take 42 bytes.
std::string Text(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

struct FromCalendarCase {
    const char* name;
    SYSTEMTIME time;
    std::uint32_t seconds;
    std::uint32_t fraction;
    // Kept apart from time, since the round trip may lose a millisecond: the fraction is rounded
    // to nearest when stored but cut to a whole millisecond when read.
    const char* readsBackAs;
};

class FromCalendar : public testing::TestWithParam<FromCalendarCase> {};

TEST_P(FromCalendar, GivesTheNtpNumbersAndReadsBackAtMillisecondResolution) {
    const FromCalendarCase& c = GetParam();
    const CNtpTimestamp timestamp = CNtpTimestamp::FromSystemTime(c.time);
    EXPECT_EQ(timestamp.Seconds(), c.seconds);
    EXPECT_EQ(timestamp.Fraction(), c.fraction);
    EXPECT_EQ(Text(timestamp.ToSystemTime()), c.readsBackAs);
}

// The fraction is ms / 1000 * (2^32 - 1), rounded to nearest. For 123 ms that is 528280977.285,
// stored as 528280977 (0x1F7CED91), which reads as 122.9999999 ms and is cut to 122. For 999 ms,
// 4290672327.705 rounds up, so the millisecond survives.
INSTANTIATE_TEST_SUITE_P(
    Table, FromCalendar,
    testing::Values(
        // Rounding went down at 123 ms, so it reads back one millisecond early.
        FromCalendarCase{"Ms123", Utc(2024, 1, 1, 0, 0, 0, 123), 0xE93C7F00, 0x1F7CED91,
                         "2024-01-01 00:00:00.122"},
        FromCalendarCase{"Ms1", Utc(2024, 1, 1, 0, 0, 0, 1), 0xE93C7F00, 0x00418937,
                         "2024-01-01 00:00:00.000"},
        FromCalendarCase{"Ms500", Utc(2024, 1, 1, 0, 0, 0, 500), 0xE93C7F00, 0x80000000,
                         "2024-01-01 00:00:00.500"},
        FromCalendarCase{"Ms999", Utc(2024, 1, 1, 0, 0, 0, 999), 0xE93C7F00, 0xFFBE76C8,
                         "2024-01-01 00:00:00.999"},
        FromCalendarCase{"EraTwoStarts", Utc(2036, 2, 7, 6, 28, 16, 0), 0, 0,
                         "2036-02-07 06:28:16.000"},
        FromCalendarCase{"LastMillisecondOfEraOne", Utc(2036, 2, 7, 6, 28, 15, 999), 0xFFFFFFFF,
                         0xFFBE76C8, "2036-02-07 06:28:15.999"},
        FromCalendarCase{"EarliestReadable", Utc(1968, 1, 20, 3, 14, 8, 0), 0x80000000, 0,
                         "1968-01-20 03:14:08.000"}),
    test::CaseName());

struct ToCalendarCase {
    const char* name;
    std::uint32_t seconds;
    std::uint32_t fraction;
    const char* reads;
};

class ToCalendar : public testing::TestWithParam<ToCalendarCase> {};

// With bit 31 set the seconds count from 1900 and cover 1968 to 2036; with it clear they count
// from 2036-02-07 06:28:16, which is 2^32 seconds after 1900, and reach 2104. No value therefore
// reads back as a date between 1900 and 1968.
TEST_P(ToCalendar, PicksTheEraFromBit31) {
    const ToCalendarCase& c = GetParam();
    EXPECT_EQ(Text(CNtpTimestamp::FromParts(c.seconds, c.fraction).ToSystemTime()), c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToCalendar,
    testing::Values(ToCalendarCase{"Zero", 0, 0, "2036-02-07 06:28:16.000"},
                    ToCalendarCase{"Bit31Set", 0x80000000, 0, "1968-01-20 03:14:08.000"},
                    ToCalendarCase{"LastOfEraTwo", 0x7FFFFFFF, 0, "2104-02-26 09:42:23.000"},
                    ToCalendarCase{"NewYear1900", 0xFFFFFFFF, 0, "2036-02-07 06:28:15.000"},
                    // A fraction of all ones is 1000 ms: the next whole second.
                    ToCalendarCase{"FullFraction", 0xE93C7F00, 0xFFFFFFFF,
                                   "2024-01-01 00:00:01.000"}),
    test::CaseName());

TEST(NtpTimestamp, ZeroIsTheEraTwoBaseInSecondsSince1601) {
    // 1601 to 1900 is 9435484800 s, and 2^32 s more gives 13730452096. A double holds a whole
    // number of this size exactly, so plain equality is sound here.
    EXPECT_EQ(CNtpTimestamp().ToSeconds(), 13730452096.0);
    EXPECT_EQ(platform::FileTimeCount(CNtpTimestamp().ToFileTime()), 137304520960000000u);
}

TEST(NtpTimestamp, NowIsTheCurrentTimeReadBack) {
    SYSTEMTIME before{};
    platform::ReadSystemTime(&before);
    const CNtpTimestamp now = CNtpTimestamp::Now();
    FILETIME beforeCount{};
    ASSERT_TRUE(platform::SystemTimeToFileTime(&before, &beforeCount));
    // File times count 100-ns units, hence the division by 1e7 to get seconds.
    const double lag =
        now.ToSeconds() - static_cast<double>(platform::FileTimeCount(beforeCount)) / 1e7;
    // Read back at most a millisecond early, and not much later.
    EXPECT_GE(lag, -0.0011);
    // The upper bound leaves room for a busy machine, yet a wrong era would miss it by 2^32
    // seconds.
    EXPECT_LT(lag, 1.0);
}

TEST(NtpTimestamp, NowLiesBetweenTwoCalendarReadingsAroundIt) {
    SYSTEMTIME before{};
    SYSTEMTIME after{};
    platform::ReadSystemTime(&before);
    const CNtpTimestamp now = CNtpTimestamp::Now();
    platform::ReadSystemTime(&after);
    // Comparing the stored values avoids the truncating read-back, so no tolerance is needed:
    // rounding whole milliseconds keeps their order. This relies on the readings sharing an era,
    // as the value restarts from zero in 2036.
    EXPECT_LE(CNtpTimestamp::FromSystemTime(before).Value(), now.Value());
    EXPECT_LE(now.Value(), CNtpTimestamp::FromSystemTime(after).Value());
}

TEST(NtpTimestamp, EveryMillisecondRoundsToTheFractionOfDoubleArithmetic) {
    const CNtpTimestamp whole = CNtpTimestamp::FromSystemTime(Utc(2024, 1, 1, 0, 0, 0, 0));
    for (int ms = 0; ms < 1000; ++ms) {
        const CNtpTimestamp t = CNtpTimestamp::FromSystemTime(Utc(2024, 1, 1, 0, 0, 0, ms));
        // Even at 999 ms the rounding must not carry into the seconds.
        ASSERT_EQ(t.Seconds(), whole.Seconds()) << ms << " ms";
        ASSERT_EQ(t.Fraction(), static_cast<std::uint32_t>(ms / 1000.0 * 4294967295.0 + 0.5))
            << ms << " ms";
    }
}

// Now reads the clock as a count, to its full resolution; FromSystemTime
// takes the calendar reading, whole milliseconds. For the same clock both
// give one timestamp, outside the eras as well as in them.
struct ClockCase {
    const char* name;
    std::uint64_t count;  // the clock, in 100-ns units since 1601
    std::uint32_t seconds;
    std::uint32_t fraction;

    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }
};

class NowAtTheClock : public testing::TestWithParam<ClockCase> {};

TEST_P(NowAtTheClock, GivesWhatTheCalendarReadingGives) {
    const ClockCase& c = GetParam();
    // In the table only EndOfTheCalendar has a count this high.
    if (test::UnderWine() && c.count >= platform::kFileTimeCalendarEnd) {
        GTEST_SKIP() << "Wine differs from Windows: its SystemTimeToFileTime takes the year 30828";
    }
    // Must be in place before both readings: on a running clock a millisecond could pass between
    // them and the exact comparison would fail.
    test::FakeClock clock;
    clock.reading = c.count;
    const CNtpTimestamp now = CNtpTimestamp::Now();
    SYSTEMTIME calendar{};
    platform::ReadSystemTime(&calendar);
    EXPECT_EQ(now, CNtpTimestamp::FromSystemTime(calendar));
    // The literal values catch a mistake that both routes share, which the comparison above would
    // let through.
    EXPECT_EQ(now.Seconds(), c.seconds);
    EXPECT_EQ(now.Fraction(), c.fraction);
}

// 1601 to 1900 in 100-ns units: 9435484800 s * 10^7.
constexpr std::uint64_t kBase1900 = 94'354'848'000'000'000;

// Before 1900 the expected seconds follow from a 64-bit count that wraps. One unit below the base
// is 2^64 - 1 units, or 1844674407370 whole seconds, whose low 32 bits are 0x7F29ABCA, not
// 0xFFFFFFFF. The fraction still comes from the calendar's milliseconds, here 999.
INSTANTIATE_TEST_SUITE_P(
    Table, NowAtTheClock,
    testing::Values(
        ClockCase{"InEraOne", test::CountAt(1'704'067'200, 1'234'567), 0xE93C7F00, 0x1F7CED91},
        ClockCase{"InEraTwo", 137'304'520'960'009'999, 0, 0},
        // 1900 to 1968: seconds below bit 31, which read in the 2036 era.
        ClockCase{"Start1900", kBase1900 + 1, 0, 0},
        ClockCase{"LastBefore1900", kBase1900 - 1, 0x7F29ABCA, 0xFFBE76C8},
        ClockCase{"SecondBefore1900", kBase1900 - 10'000'000, 0x7F29ABC9, 0},
        // 0.8384 ms past 23:59:59.044 in 1899: the wrapped difference from the
        // base would be a whole second more with the part below a millisecond
        // than without it.
        ClockCase{"Before1900WhereTheMicrosecondsTurnTheSecond", kBase1900 - 9'551'616, 0x7F29ABC9,
                  0x0B439581},
        ClockCase{"Start1601", 5, 0x4CC3994A, 0},
        ClockCase{"LastOfTheCalendar", platform::kFileTimeCalendarEnd - 1, 0x8BDBCA7F, 0xFFBE76C8},
        // Past the calendar both are the zero timestamp.
        ClockCase{"EndOfTheCalendar", platform::kFileTimeCalendarEnd, 0, 0}),
    test::CaseName());

// February 2024 ends on the 29th. The zero returned equals the timestamp of 2036-02-07 06:28:16,
// so a caller cannot tell the two apart by value.
TEST(NtpTimestamp, AnInvalidCalendarTimeGivesZero) {
    EXPECT_EQ(CNtpTimestamp::FromSystemTime(Utc(2024, 2, 30, 0, 0, 0, 0)), CNtpTimestamp());
}

}  // namespace
