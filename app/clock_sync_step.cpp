#include "app/clock_sync_step.h"

#include <cmath>
#include <cstdio>

#include "platform/calendar.h"
#include "platform/last_error.h"
#include "platform/system_time.h"
#include "sntp/ntp_reply.h"

namespace {

// A larger step is more likely a wrong server, or a clock that was never
// set, than drift; the user sets such a clock by hand.
constexpr double kLimitSeconds = 3600.0;
constexpr double kUnitsPerSecond = 10'000'000.0;

bool IsWithinLimit(double clockOffset) {
    return std::fabs(clockOffset) < kLimitSeconds;  // false for NaN as well
}

// With the privilege already enabled: the time now, after the report, not any
// time of the exchange, moved by the offset, and the clock stepped at once by
// the difference. A failure line is printed with the privilege still enabled,
// while the last error is still the failed call's; the caller releases the
// privilege.
bool StepClockByOffset(CNtpQueryClient& client, double clockOffset) {
    SYSTEMTIME reading{};
    platform::ReadSystemTime(&reading);
    FILETIME fileTime{};
    if (!platform::SystemTimeToFileTime(&reading, &fileTime)) {
        std::printf("Failed to convert current SYSTEMTIME to FILETIME, Error:%u\n",
                    static_cast<unsigned>(platform::GetLastError()));
        return false;
    }
    // Two's-complement addition: a negative adjustment moves the time back.
    const auto adjustment = static_cast<std::uint64_t>(ClockAdjustment(clockOffset));
    fileTime = platform::MakeFileTime(platform::FileTimeCount(fileTime) + adjustment);
    // The clock gets whole milliseconds; the conversion drops the rest.
    SYSTEMTIME corrected{};
    if (!platform::FileTimeToSystemTime(&fileTime, &corrected)) {
        std::printf("Failed to convert new FILETIME to SYSTEMTIME, Error:%u\n",
                    static_cast<unsigned>(platform::GetLastError()));
        return false;
    }
    // A step from the reading rather than a setting to the new time: the
    // process can be stopped at any instruction between the two, and a
    // setting would take the length of the stop off the clock.
    if (!client.StepSystemTime(reading, corrected, false)) {
        std::printf("Failed to set the local time. Error:%u\n",
                    static_cast<unsigned>(platform::GetLastError()));
        return false;
    }
    std::printf("Time was successfully synchronized\n");
    return true;
}

}  // namespace

std::int64_t ClockAdjustment(double clockOffset) {
    return static_cast<std::int64_t>(clockOffset * kUnitsPerSecond + 0.5);
}

StepRefusal StepRefusalOf(const NtpQueryResult& result) {
    if (!ntp::IsSynchronized(result)) {
        return StepRefusal::NotSynchronized;
    }
    if (!IsWithinLimit(result.clockOffset)) {
        return StepRefusal::NotUnderAnHour;
    }
    return StepRefusal::None;
}

bool SynchronizeClock(CNtpQueryClient& client, const NtpQueryResult& result) {
    switch (StepRefusalOf(result)) {
        case StepRefusal::None:
            break;
        case StepRefusal::NotSynchronized:
            std::printf("Server is not synchronized, not synchronizing clock\n");
            return false;
        case StepRefusal::NotUnderAnHour:
            std::printf("Time difference was greater was 1 hour, not synchronizing clock\n");
            std::printf("You should first set the time manually to the approximate time\n");
            return false;
    }

    // The privilege first, once the refusals are decided, and then at once
    // the reading, its arithmetic and the step: every call between its
    // enabling and its release widens the window in which a stop of the
    // process finds the privilege enabled.
    if (!client.AcquireClockPrivilege()) {
        std::printf("Failed to set the local time. Error:%u\n",
                    static_cast<unsigned>(platform::GetLastError()));
        return false;
    }
    const bool set = StepClockByOffset(client, result.clockOffset);
    client.ReleaseClockPrivilege();
    return set;
}
