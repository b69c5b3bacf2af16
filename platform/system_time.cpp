#include "platform/system_time.h"

#include "platform/last_error.h"
#include "platform/system_clock.h"

namespace {

constexpr std::int64_t kUnitsPerSecond = 10'000'000;
// 100-ns units from 1601-01-01 to 1970-01-01 (134 774 days).
constexpr std::int64_t kUnitsFrom1601To1970 = 116'444'736'000'000'000;

}  // namespace

namespace platform {

std::uint64_t FileTimeCountOf(ClockTime time) {
    const std::int64_t unitsSince1970 = time.seconds * kUnitsPerSecond + time.nanoseconds / 100;
    return static_cast<std::uint64_t>(unitsSince1970 + kUnitsFrom1601To1970);
}

ClockTime ClockTimeOf(std::uint64_t fileTimeCount) {
    const std::int64_t unitsSince1970 =
        static_cast<std::int64_t>(fileTimeCount) - kUnitsFrom1601To1970;
    std::int64_t seconds = unitsSince1970 / kUnitsPerSecond;
    std::int64_t units = unitsSince1970 % kUnitsPerSecond;
    if (units < 0) {
        units += kUnitsPerSecond;
        --seconds;
    }
    return {seconds, units * 100};
}

void GetSystemTime(SYSTEMTIME* systemTime) {
    const FILETIME now = MakeFileTime(FileTimeCountOf(CurrentSystemClock().Read()));
    FileTimeToSystemTime(&now, systemTime);  // which drops what is below a millisecond
}

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
    *fileTime = MakeFileTime(FileTimeCountOf(CurrentSystemClock().Read()));
}

bool SetSystemTime(const SYSTEMTIME* systemTime) {
    FILETIME fileTime{};
    if (!SystemTimeToFileTime(systemTime, &fileTime)) {
        return false;
    }
    if (const int failure = CurrentSystemClock().Set(ClockTimeOf(FileTimeCount(fileTime)))) {
        SetLastError(static_cast<std::uint32_t>(failure));
        return false;
    }
    return true;
}

}  // namespace platform
