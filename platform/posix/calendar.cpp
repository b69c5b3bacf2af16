// The calendar conversions that Windows has in kernel32.
#include "platform/calendar.h"

#include "platform/last_error.h"

namespace platform {
namespace {

constexpr std::int64_t kUnitsPerMillisecond = 10'000;
constexpr std::int64_t kUnitsPerSecond = 10'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysFrom1601To1970 = 134'774;

// Days since 1970-01-01 of a proleptic Gregorian date (after H. Hinnant's
// days_from_civil), exact for every year this file handles.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the very end of a year; January and
    // February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years, after which the calendar repeats. Subtracting 399 first makes the
    // division round down for negative years too.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March,
    // 31 for April, 61 for May.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146 097 days, and 719 468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and the day of era 135 080, so the sum is 584 388 + 135 080 - 719
    // 468 = 0.
    return era * 146'097 + static_cast<std::int64_t>(dayOfEra) - 719'468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of DaysFromCivil, again with years that start in March until the last lines turn
// them back.
constexpr CivilDate CivilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    // Takes out the leap days passed so far so that a division by 365 gives the year. The last
    // term matters only on day 146 096, the era's final leap day, which would otherwise fall in
    // year 400 instead of 399.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula: day 31 gives (155 + 2) / 153 = 1, which is April, and the next
    // line makes it day 1.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
    return {year, month, day};
}

constexpr bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the array.
constexpr unsigned DaysInMonth(unsigned year, unsigned month) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The month is checked before the day because DaysInMonth relies on it. A second of 60 is refused,
// and wDayOfWeek is not looked at.
constexpr bool IsValid(const SYSTEMTIME& t) {
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 &&
           t.wSecond < 60 && t.wMilliseconds < 1000;
}

// Units from 1601 as a calendar record; the caller has checked the range.
SYSTEMTIME CalendarFromUnits(std::uint64_t units) {
    // Units below 2^63 keep the quotient well inside the signed type, which the day arithmetic
    // needs for dates before 1970.
    const auto totalSeconds = static_cast<std::int64_t>(units / kUnitsPerSecond);
    const std::int64_t daysSince1601 = totalSeconds / kSecondsPerDay;
    const std::int64_t secondOfDay = totalSeconds % kSecondsPerDay;
    const CivilDate date = CivilFromDays(daysSince1601 - kDaysFrom1601To1970);
    SYSTEMTIME t{};
    t.wYear = static_cast<std::uint16_t>(date.year);
    t.wMonth = static_cast<std::uint16_t>(date.month);
    t.wDay = static_cast<std::uint16_t>(date.day);
    t.wDayOfWeek = static_cast<std::uint16_t>((daysSince1601 + 1) % 7);  // 1601-01-01 was a Monday
    t.wHour = static_cast<std::uint16_t>(secondOfDay / 3600);
    t.wMinute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
    t.wSecond = static_cast<std::uint16_t>(secondOfDay % 60);
    t.wMilliseconds = static_cast<std::uint16_t>(units % kUnitsPerSecond / kUnitsPerMillisecond);
    return t;
}

// Checks at compile time that the date arithmetic and the published limit agree.
static_assert(static_cast<std::uint64_t>((DaysFromCivil(30828, 1, 1) + kDaysFrom1601To1970) *
                                         kSecondsPerDay * kUnitsPerSecond) == kFileTimeCalendarEnd);

}  // namespace

bool SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
    const SYSTEMTIME& t = *systemTime;
    if (!IsValid(t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kDaysFrom1601To1970;
    const std::int64_t seconds =
        days * kSecondsPerDay + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    // Cannot overflow: a valid record stays below kFileTimeCalendarEnd, which is less than 2^63.
    const std::int64_t units = seconds * kUnitsPerSecond + t.wMilliseconds * kUnitsPerMillisecond;
    *fileTime = MakeFileTime(static_cast<std::uint64_t>(units));
    return true;
}

bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    const std::uint64_t units = FileTimeCount(*fileTime);
    // Tests the top bit only, so counts from kFileTimeCalendarEnd up to 2^63 still convert, to
    // dates in year 30828 that SystemTimeToFileTime refuses.
    if (units >> 63 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *systemTime = CalendarFromUnits(units);
    return true;
}

}  // namespace platform
