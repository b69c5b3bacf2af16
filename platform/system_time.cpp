/*
 * Carries calendar records and counts to and from whichever clock CurrentSystemClock returns.
 * Changes convert their records first, so a refused record returns false before the clock is
 * touched.
 */
#include "platform/system_time.h"

#include "platform/calendar.h"
#include "platform/last_error.h"
#include "platform/system_clock.h"

namespace platform {
namespace {

// Turns a clock's error number into the bool and last error that callers read; success leaves the
// last error as it was.
bool Changed(int failure) {
    if (failure != 0) {
        SetLastError(static_cast<std::uint32_t>(failure));
        return false;
    }
    return true;
}

}  // namespace

void ReadSystemTime(SYSTEMTIME* systemTime) {
    const FILETIME fileTime = MakeFileTime(CurrentSystemClock().Read());
    platform::FileTimeToSystemTime(&fileTime, systemTime);
}

void ReadSystemTimeAsFileTime(FILETIME* fileTime) {
    *fileTime = MakeFileTime(CurrentSystemClock().Read());
}

bool SetSystemTimeTo(const SYSTEMTIME* systemTime) {
    FILETIME fileTime{};
    if (!platform::SystemTimeToFileTime(systemTime, &fileTime)) {
        return false;
    }
    return Changed(CurrentSystemClock().Set(FileTimeCount(fileTime)));
}

bool StepSystemTime(const SYSTEMTIME* from, const SYSTEMTIME* to) {
    FILETIME start{};
    FILETIME end{};
    if (!platform::SystemTimeToFileTime(from, &start) ||
        !platform::SystemTimeToFileTime(to, &end)) {
        return false;
    }
    // Both counts lie below 2^63, so their difference fits, with its sign.
    const auto units = static_cast<std::int64_t>(FileTimeCount(end) - FileTimeCount(start));
    // From 12:00:00.000 to 12:00:00.250 is 2,500,000 units; with the two swapped, -2,500,000 moves
    // the clock back.
    return Changed(CurrentSystemClock().Step(units));
}

}  // namespace platform
