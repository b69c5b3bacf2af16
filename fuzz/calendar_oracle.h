#pragma once

// The calendar computed again, another way than platform/posix/calendar.cpp
// computes it: whole 400-year cycles, then years, then months counted off one
// by one from 1601-01-01, a Monday. The fuzz targets hold the code's
// conversions to it.
#include <cstdint>
#include <optional>

#include "platform/system_headers.h"

namespace fuzz {

inline constexpr std::uint64_t kUnitsPerMs = 10'000;
inline constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
inline constexpr std::uint64_t kUnitsPerDay = 86'400 * kUnitsPerSecond;

inline bool LeapYear(std::uint64_t year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

inline std::uint64_t DaysOfMonth(std::uint64_t year, std::uint64_t month) {
    constexpr std::uint64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
}

inline std::uint64_t DaysOfYear(std::uint64_t year) {
    return LeapYear(year) ? 366 : 365;
}

inline constexpr std::uint64_t kDaysPer400Years = 146'097;

// The calendar record of a count of 100-ns units since 1601, day of the week
// included; any count below 2^63.
inline SYSTEMTIME CalendarOf(std::uint64_t count) {
    std::uint64_t days = count / kUnitsPerDay;
    const std::uint64_t unitsOfDay = count % kUnitsPerDay;
    SYSTEMTIME t{};
    t.wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);
    std::uint64_t year = 1601 + days / kDaysPer400Years * 400;
    days %= kDaysPer400Years;
    while (days >= DaysOfYear(year)) {
        days -= DaysOfYear(year);
        ++year;
    }
    std::uint64_t month = 1;
    while (days >= DaysOfMonth(year, month)) {
        days -= DaysOfMonth(year, month);
        ++month;
    }
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDay = static_cast<std::uint16_t>(days + 1);
    const std::uint64_t seconds = unitsOfDay / kUnitsPerSecond;
    t.wHour = static_cast<std::uint16_t>(seconds / 3600);
    t.wMinute = static_cast<std::uint16_t>(seconds / 60 % 60);
    t.wSecond = static_cast<std::uint16_t>(seconds % 60);
    t.wMilliseconds = static_cast<std::uint16_t>(unitsOfDay % kUnitsPerSecond / kUnitsPerMs);
    return t;
}

// The count of a calendar record (its day of the week unread), or nothing
// for a record outside 1601 to 30827 or with a field out of its range.
inline std::optional<std::uint64_t> CountOf(const SYSTEMTIME& t) {
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysOfMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999) {
        return std::nullopt;
    }
    const std::uint64_t cycles = (t.wYear - 1601U) / 400;
    std::uint64_t days = cycles * kDaysPer400Years;
    for (std::uint64_t year = 1601 + cycles * 400; year < t.wYear; ++year) {
        days += DaysOfYear(year);
    }
    for (std::uint64_t month = 1; month < t.wMonth; ++month) {
        days += DaysOfMonth(t.wYear, month);
    }
    days += t.wDay - 1U;
    const std::uint64_t seconds = t.wHour * 3600U + t.wMinute * 60U + t.wSecond;
    return days * kUnitsPerDay + seconds * kUnitsPerSecond + t.wMilliseconds * kUnitsPerMs;
}

inline bool SameRecord(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
           a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
           a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

}  // namespace fuzz
