#pragma once

#include <cstdint>

#include "platform/system_headers.h"

// An NTP timestamp: whole seconds in the high 32 bits, the fraction of a
// second in units of 2^-32 s in the low 32 bits. The era is not stored: bit
// 31 of the seconds set means counted from 1900-01-01 00:00:00 UTC, clear
// means from 2036-02-07 06:28:16 UTC, which covers 1968 to 2104.
// Conversions work at millisecond resolution.
//
// A clock reading reads back as itself, to the millisecond or one earlier
// where the fraction's rounding went down, from 1968-01-20 03:14:08 UTC up
// to 2104-02-26 09:42:23.999 UTC. From 1900 to the
// first of these the seconds lie below bit 31 and read back 2^32 s later;
// after the last, 2^32 s earlier. A clock before 1900 lies outside both
// eras: its difference from the 1900 base wraps as an unsigned 64-bit count
// of 100-ns units, and Now and FromSystemTime give the low 32 bits of that
// count's whole seconds (1899-12-31 23:59:59.000 gives 0x7F29ABC9), no time
// of either era. Now and FromSystemTime agree there as everywhere.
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
