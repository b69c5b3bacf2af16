#pragma once

#include <cstdint>

#include "platform/system_clock.h"
#include "platform/system_headers.h"

// SYSTEMTIME and FILETIME, and the conversions between them
// (SystemTimeToFileTime, FileTimeToSystemTime), are the system's on Windows.

constexpr std::uint64_t FileTimeCount(const FILETIME& fileTime) {
    return (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

constexpr FILETIME MakeFileTime(std::uint64_t count) {
    return FILETIME{static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count >> 32)};
}

// The first count after the last calendar time that SystemTimeToFileTime
// accepts (30827-12-31 23:59:59.999): 30828-01-01 00:00:00 UTC.
inline constexpr std::uint64_t kFileTimeCalendarEnd = 9'223'149'888'000'000'000;

namespace platform {

// A time of the real-time clock as a FILETIME count (the nanoseconds below
// 100 dropped), and back, rounded toward the past so that the nanoseconds
// are never negative. Counts of valid records lie below 2^63.
std::uint64_t FileTimeCountOf(ClockTime time);
ClockTime ClockTimeOf(std::uint64_t fileTimeCount);

// The system's time calls, on the clock in use (system_clock.h), which tests
// replace; Windows' own calls would pass their clock by.

// The current time in UTC; sub-millisecond parts are dropped.
void GetSystemTime(SYSTEMTIME* systemTime);

// The current time in UTC as a count, to the clock's full resolution.
void GetSystemTimeAsFileTime(FILETIME* fileTime);

// Sets the system clock to `systemTime`, a UTC record, in whole milliseconds.
// Needs the clock privilege enabled (process_token.h): without it the system
// refuses with ERROR_PRIVILEGE_NOT_HELD. A record that SystemTimeToFileTime
// refuses, or on Linux a time the kernel cannot hold (before 1970, or some
// two centuries ahead), fails with ERROR_INVALID_PARAMETER.
bool SetSystemTime(const SYSTEMTIME* systemTime);

}  // namespace platform
