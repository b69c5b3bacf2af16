#pragma once

#include <cstdint>

#include "platform/system_headers.h"

// An NTP timestamp: whole seconds in the high 32 bits, the fraction of a
// second in units of 2^-32 s in the low 32 bits. The era is not stored: bit
// 31 of the seconds set means counted from 1900-01-01 00:00:00 UTC, clear
// means from 2036-02-07 06:28:16 UTC, which covers 1968 to 2104.
// Conversions work at millisecond resolution.
class CNtpTimestamp {
  public:
    constexpr CNtpTimestamp() = default;
    constexpr explicit CNtpTimestamp(std::uint64_t raw) : value(raw) {}
    static constexpr CNtpTimestamp FromParts(std::uint32_t seconds, std::uint32_t fraction) {
        return CNtpTimestamp((std::uint64_t{seconds} << 32) | fraction);
    }

    // The current UTC time; the zero timestamp if the clock reads outside the
    // calendar's range.
    static CNtpTimestamp Now();
    // What Now gives when the clock reads `time`.
    static CNtpTimestamp FromSystemTime(const SYSTEMTIME& time);

    FILETIME ToFileTime() const;
    SYSTEMTIME ToSystemTime() const;
    // Seconds since 1601-01-01 00:00:00 UTC; only differences are meaningful.
    double ToSeconds() const;

    constexpr std::uint64_t Value() const { return value; }
    constexpr std::uint32_t Seconds() const { return static_cast<std::uint32_t>(value >> 32); }
    constexpr std::uint32_t Fraction() const { return static_cast<std::uint32_t>(value); }
    constexpr bool operator==(const CNtpTimestamp&) const = default;

  private:
    std::uint64_t value = 0;
};
