#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ntp_responder {

// An NTP timestamp held as one 64-bit number, exactly as it travels: the upper 32 bits
// count seconds since 1900-01-01 00:00:00 UTC, the lower 32 bits are the fraction of a
// second in units of 2^-32 s. Sums wrap modulo 2^64, which is the wire format's own wrap
// of the seconds into the next era, so no addition here needs a special case.
using NtpTime = std::uint64_t;

// 70 years, 17 of them leap years: 25567 days of 86400 s.
inline constexpr std::int64_t kUnixEpochInNtpSeconds = 2208988800;

inline constexpr std::uint32_t Seconds(NtpTime time) {
    return static_cast<std::uint32_t>(time >> 32);
}

inline constexpr std::uint32_t Fraction(NtpTime time) {
    return static_cast<std::uint32_t>(time);
}

// A Unix time (seconds and nanoseconds since 1970) as an NTP timestamp; the fraction is
// rounded to the nearest 2^-32 s.
NtpTime FromUnix(std::int64_t seconds, std::int64_t nanoseconds);

// CLOCK_REALTIME, read and never set. Throws std::system_error if it cannot be read.
NtpTime SystemClockNow();

// CLOCK_BOOTTIME, the time since boot counting a suspend, in units of 2^-32 s: a
// duration, not an NTP timestamp. Throws std::system_error if it cannot be read.
NtpTime BootClockNow();

// A duration of whole milliseconds in units of 2^-32 s, rounded to nearest:
// round(ms / 1000 * 2^32).
std::uint64_t MillisecondsToUnits(std::uint64_t milliseconds);

// A signed number of seconds in units of 2^-32 s, rounded to nearest. The caller keeps
// |seconds| below 2^31 so that the result fits.
std::int64_t SecondsToUnits(double seconds);

// "YYYY-MM-DDTHH:MM:SS[.m[m[m]]]Z", UTC, as an NTP timestamp. The digits after the point
// are a decimal fraction of a second, so at most milliseconds, and their fraction is
// round(ms / 1000 * 2^32). Years from 1900 on are accepted; from 2036-02-07T06:28:16Z the
// seconds wrap into era 1, as a real server's do. nullopt for any text that is not one
// real calendar instant in that form.
std::optional<NtpTime> ParseUtcInstant(std::string_view text);

}  // namespace ntp_responder
