#pragma once

#include <cstdint>

#include "platform/system_headers.h"

// Calendar records (SYSTEMTIME, UTC to the millisecond) and counts of 100-ns
// units since 1601-01-01 00:00:00 UTC (FILETIME), and the conversions between
// them. On Windows the conversions are the system's own. Call them qualified,
// inside platform:: too: there the records' own (global) namespace offers the
// system's calls of the same names, and an unqualified call is ambiguous.

namespace platform {

constexpr std::uint64_t FileTimeCount(const FILETIME& fileTime) {
    return (std::uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime;
}

constexpr FILETIME MakeFileTime(std::uint64_t count) {
    return FILETIME{static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count >> 32)};
}

// The first count after the last calendar time that SystemTimeToFileTime
// accepts (30827-12-31 23:59:59.999): 30828-01-01 00:00:00 UTC.
inline constexpr std::uint64_t kFileTimeCalendarEnd = 9'223'149'888'000'000'000;

// Fails with ERROR_INVALID_PARAMETER in the last error (last_error.h), and
// leaves *fileTime alone, for a record outside years 1601 to 30827 or with a
// field out of its calendar range.
bool SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);

// Fails with ERROR_INVALID_PARAMETER for counts of 2^63 and more. The part of
// the count below one millisecond is dropped.
bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

}  // namespace platform
