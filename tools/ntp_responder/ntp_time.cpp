#include "ntp_responder/ntp_time.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace ntp_responder {

namespace {

constexpr std::uint64_t kUnitsPerSecond = std::uint64_t{1} << 32;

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

NtpTime SystemClockNow() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        throw std::system_error(errno, std::generic_category(), "clock_gettime(CLOCK_REALTIME)");
    }
    return FromUnix(now.tv_sec, now.tv_nsec);
}

NtpTime BootClockNow() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        throw std::system_error(errno, std::generic_category(), "clock_gettime(CLOCK_BOOTTIME)");
    }
    return FromUnix(now.tv_sec, now.tv_nsec) - FromUnix(0, 0);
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
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                           std::chrono::month(*month), std::chrono::day(*day)};
    if (*year < 1900 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59) {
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

    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    const std::int64_t unixSeconds =
        days * 86400 + static_cast<std::int64_t>(*hour * 3600 + *minute * 60 + *second);
    return FromUnix(unixSeconds, 0) + MillisecondsToUnits(milliseconds);
}

}  // namespace ntp_responder
