#pragma once

#include <cstdint>

#include "platform/system_headers.h"

namespace platform {

// The system's time calls (Windows' GetSystemTime, GetSystemTimeAsFileTime
// and SetSystemTime), under names of our own: they work on the clock in use
// (system_clock.h), which tests replace, where Windows' own calls would pass
// it by.

// The current time in UTC; sub-millisecond parts are dropped.
void ReadSystemTime(SYSTEMTIME* systemTime);

// The current time in UTC as a count, to the clock's full resolution.
void ReadSystemTimeAsFileTime(FILETIME* fileTime);

// Sets the system clock to `systemTime`, a UTC record, in whole milliseconds
// (within a StepFromReading, moves it instead; see there). Needs the clock
// privilege enabled (process_token.h): without it the system refuses with
// ERROR_PRIVILEGE_NOT_HELD. A record that SystemTimeToFileTime refuses, or on
// Linux a time the kernel cannot hold (before 1970, or some two centuries
// ahead), fails with ERROR_INVALID_PARAMETER.
bool SetSystemTimeTo(const SYSTEMTIME* systemTime);

// A step computed from a reading: for as long as one of these lives, the
// first SetSystemTimeTo after a ReadSystemTime on the same thread moves the
// clock by the new time minus the time that ReadSystemTime handed out, rather
// than setting it to the new time. On Linux the kernel adds that amount to
// its clock at the moment of the call (clock_adjtime), so however long the
// process is stopped between the reading and the setting, at whatever
// instruction, the clock ends up moved by exactly what the caller added to
// its reading, never by the length of the stop as well. Windows has no such
// call; there the amount is added to a fresh reading.
//
// Only a setting that follows a reading within the object's life is a step:
// a SetSystemTimeTo with no reading before it (or outside any such object)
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
