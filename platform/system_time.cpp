#include "platform/system_time.h"

#include <optional>
#include <utility>

#include "platform/calendar.h"
#include "platform/last_error.h"
#include "platform/system_clock.h"

namespace {

constexpr std::uint64_t kUnitsPerMillisecond = 10'000;

// What a StepFromReading on this thread knows: whether one lives, and the
// reading that the next setting is a step from.
struct StepState {
    bool active = false;
    std::optional<std::uint64_t> reading;
};

thread_local StepState stepState;

}  // namespace

namespace platform {

StepFromReading::StepFromReading() : outerActive(stepState.active) {
    stepState = {true, std::nullopt};
}

StepFromReading::~StepFromReading() {
    stepState = {outerActive, std::nullopt};
}

void ReadSystemTime(SYSTEMTIME* systemTime) {
    const std::uint64_t now = CurrentSystemClock().Read();
    const FILETIME fileTime = MakeFileTime(now);
    // The record drops what is below a millisecond; a step is taken from the
    // time the caller was handed, so that it moves the clock by exactly what
    // the caller added. A reading the caller never got is no base for one.
    const bool handedOut = platform::FileTimeToSystemTime(&fileTime, systemTime);
    if (stepState.active) {
        stepState.reading =
            handedOut ? std::optional(now - now % kUnitsPerMillisecond) : std::nullopt;
    }
}

void ReadSystemTimeAsFileTime(FILETIME* fileTime) {
    *fileTime = MakeFileTime(CurrentSystemClock().Read());
}

bool SetSystemTimeTo(const SYSTEMTIME* systemTime) {
    const std::optional<std::uint64_t> reading = std::exchange(stepState.reading, std::nullopt);
    FILETIME fileTime{};
    if (!platform::SystemTimeToFileTime(systemTime, &fileTime)) {
        return false;
    }
    const std::uint64_t wanted = FileTimeCount(fileTime);
    // Both counts lie below 2^63, so their difference fits, with its sign.
    const int failure =
        reading ? CurrentSystemClock().Step(static_cast<std::int64_t>(wanted - *reading))
                : CurrentSystemClock().Set(wanted);
    if (failure != 0) {
        SetLastError(static_cast<std::uint32_t>(failure));
        return false;
    }
    return true;
}

}  // namespace platform
