#include "ntp_time.h"

#include <cmath>
#include <cstddef>

namespace ntp_responder {

namespace {

constexpr std::uint64_t kUnitsPerSecond = std::uint64_t{1} << 32;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, by counting
// 400-year eras that start on 1 March so that the leap day falls at the end of a year
// (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool IsLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `width` decimal digits at `pos`; the text around them is the caller's.
std::optional<unsigned> Digits(std::string_view text, std::size_t pos, std::size_t width) {
    if (pos + width > text.size()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

NtpTime FromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    const auto ntpSeconds = static_cast<std::uint64_t>(seconds + kUnixEpochInNtpSeconds);
    // fraction = round(ns * 2^32 / 10^9); ns < 10^9 keeps the product below 2^62. A
    // fraction that rounds up to 2^32 carries into the seconds by the addition.
    const auto ns = static_cast<std::uint64_t>(nanoseconds);
    const std::uint64_t fraction = (ns * kUnitsPerSecond + 500'000'000) / 1'000'000'000;
    return (ntpSeconds << 32) + fraction;
}

std::uint64_t MillisecondsToUnits(std::uint64_t milliseconds) {
    // round(ms * 2^32 / 1000). A remainder of exactly 500 would need 296 * ms = 500
    // (mod 1000), which no integer satisfies, so rounding never meets a tie.
    const std::uint64_t whole = milliseconds / 1000;
    const std::uint64_t rest = milliseconds % 1000;
    return whole * kUnitsPerSecond + (rest * kUnitsPerSecond + 500) / 1000;
}

std::int64_t SecondsToUnits(double seconds) {
    return std::llround(seconds * static_cast<double>(kUnitsPerSecond));
}

std::optional<NtpTime> ParseUtcInstant(std::string_view text) {
    // 0123456789012345678
    // YYYY-MM-DDTHH:MM:SS then [.m[m[m]]] then Z
    constexpr std::size_t kSecondsEnd = 19;
    if (text.size() < kSecondsEnd + 1 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text.back() != 'Z') {
        return std::nullopt;
    }
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2);
    const auto minute = Digits(text, 14, 2);
    const auto second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    // No leap second 60: an NTP timestamp has no way to name it.
    if (*year < 1900 || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }

    unsigned milliseconds = 0;
    const std::size_t fractionDigits = text.size() - 1 - kSecondsEnd;
    if (fractionDigits > 0) {
        const std::size_t width = fractionDigits - 1;  // less the point itself
        if (text[kSecondsEnd] != '.' || width < 1 || width > 3) {
            return std::nullopt;
        }
        const auto digits = Digits(text, kSecondsEnd + 1, width);
        if (!digits) {
            return std::nullopt;
        }
        milliseconds = *digits * (width == 1 ? 100 : width == 2 ? 10 : 1);
    }

    const std::int64_t days = DaysFromCivil(*year, *month, *day);
    const std::int64_t unixSeconds =
        days * 86400 + static_cast<std::int64_t>(*hour * 3600 + *minute * 60 + *second);
    return FromUnix(unixSeconds, 0) + MillisecondsToUnits(milliseconds);
}

}  // namespace ntp_responder
