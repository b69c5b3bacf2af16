#pragma once

#include <cstdint>

// A calendar time in UTC, to the millisecond.
struct SYSTEMTIME {
    std::uint16_t wYear;
    std::uint16_t wMonth;      // 1 to 12
    std::uint16_t wDayOfWeek;  // 0 (Sunday) to 6; ignored when converting to a FILETIME
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, in two halves.
struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

constexpr std::uint64_t FileTimeCount(const FILETIME& fileTime) {
    return (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

constexpr FILETIME MakeFileTime(std::uint64_t count) {
    return FILETIME{static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count >> 32)};
}

// The first count after the last calendar time that SystemTimeToFileTime
// accepts (30827-12-31 23:59:59.999): 30828-01-01 00:00:00 UTC.
inline constexpr std::uint64_t kFileTimeCalendarEnd = 9'223'149'888'000'000'000;

// The current time in UTC; sub-millisecond parts are dropped.
void GetSystemTime(SYSTEMTIME* systemTime);

// The current time in UTC as a count, to the clock's full resolution.
void GetSystemTimeAsFileTime(FILETIME* fileTime);

// Sets the system clock (CLOCK_REALTIME) to `systemTime`, a UTC record, in
// whole milliseconds. Needs the clock privilege enabled (process_token.h):
// without it the kernel refuses with ERROR_PRIVILEGE_NOT_HELD. A record that
// SystemTimeToFileTime refuses, or a time the kernel cannot hold (before
// 1970, or some two centuries ahead), fails with ERROR_INVALID_PARAMETER.
bool SetSystemTime(const SYSTEMTIME* systemTime);

// Fails with ERROR_INVALID_PARAMETER, and leaves *fileTime alone, for a record
// outside years 1601 to 30827 or with a field out of its calendar range.
bool SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);

// Fails with ERROR_INVALID_PARAMETER for counts of 2^63 and more. The part of
// the count below one millisecond is dropped.
bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
