#pragma once

#include <cstdint>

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

// The system's time calls, on the clock in use (system_clock.h), which tests
// replace; Windows' own calls would pass their clock by.

// The current time in UTC; sub-millisecond parts are dropped.
void GetSystemTime(SYSTEMTIME* systemTime);

// The current time in UTC as a count, to the clock's full resolution.
void GetSystemTimeAsFileTime(FILETIME* fileTime);

// Sets the system clock to `systemTime`, a UTC record, in whole milliseconds
// (within a StepFromReading, moves it instead; see there). Needs the clock
// privilege enabled (process_token.h): without it the system refuses with
// ERROR_PRIVILEGE_NOT_HELD. A record that SystemTimeToFileTime refuses, or on
// Linux a time the kernel cannot hold (before 1970, or some two centuries
// ahead), fails with ERROR_INVALID_PARAMETER.
bool SetSystemTime(const SYSTEMTIME* systemTime);

// A step computed from a reading: for as long as one of these lives, the
// first SetSystemTime after a GetSystemTime on the same thread moves the
// clock by the new time minus the time that GetSystemTime handed out, rather
// than setting it to the new time. On Linux the kernel adds that amount to
// its clock at the moment of the call (clock_adjtime), so however long the
// process is stopped between the reading and the setting, at whatever
// instruction, the clock ends up moved by exactly what the caller added to
// its reading, never by the length of the stop as well. Windows has no such
// call; there the amount is added to a fresh reading.
//
// Only a setting that follows a reading within the object's life is a step:
// a SetSystemTime with no reading before it (or outside any such object)
// sets the clock to the time it is given, and each reading serves one
// setting at most.
class StepFromReading {
  public:
    StepFromReading();
    ~StepFromReading();
    StepFromReading(const StepFromReading&) = delete;
    StepFromReading& operator=(const StepFromReading&) = delete;

  private:
    bool outerActive;
};

}  // namespace platform
