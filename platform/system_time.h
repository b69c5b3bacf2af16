#pragma once

// The calls that read, set and step the system clock, in calendar records
// and counts; the clock that they work on is system_clock.h's.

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

// Sets the system clock to `systemTime`, a UTC record, in whole
// milliseconds. Needs the clock privilege enabled (process_token.h): without
// it the system refuses with ERROR_PRIVILEGE_NOT_HELD. A record that
// SystemTimeToFileTime refuses, or on Linux a time the kernel cannot hold
// (before 1970, or some two centuries ahead), fails with
// ERROR_INVALID_PARAMETER.
bool SetSystemTimeTo(const SYSTEMTIME* systemTime);

// Moves the system clock by `to` minus `from`, two UTC records (back when
// `to` is the earlier), from wherever the clock stands when the change is
// made. A caller that computed `to` from a reading `from` gets the clock
// moved by exactly what it added: on Linux the kernel adds the amount to its
// clock at the moment of the call (clock_adjtime), so however long the
// process is stopped between the reading and the step, at whatever
// instruction, the stop is not taken off the clock. Windows has no such
// call; there the amount is added to a fresh reading. Needs the clock
// privilege enabled, as SetSystemTimeTo does; a record that
// SystemTimeToFileTime refuses fails with ERROR_INVALID_PARAMETER.
bool StepSystemTime(const SYSTEMTIME* from, const SYSTEMTIME* to);

}  // namespace platform
