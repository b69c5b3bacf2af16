#include "platform/system_time.h"

#include "platform/last_error.h"
#include "platform/system_clock.h"

namespace {

constexpr std::int64_t kUnitsPerSecond = 10'000'000;
// 100-ns units from 1601-01-01 to 1970-01-01 (134 774 days).
constexpr std::int64_t kUnitsFrom1601To1970 = 116'444'736'000'000'000;

// The clock in use as units from 1601.
std::uint64_t UnitsNow() {
    const platform::ClockTime now = platform::CurrentSystemClock().Read();
    const std::int64_t unitsSince1970 = now.seconds * kUnitsPerSecond + now.nanoseconds / 100;
    return static_cast<std::uint64_t>(unitsSince1970 + kUnitsFrom1601To1970);
}

}  // namespace

namespace platform {

void GetSystemTime(SYSTEMTIME* systemTime) {
    const FILETIME now = MakeFileTime(UnitsNow());
    FileTimeToSystemTime(&now, systemTime);  // which drops what is below a millisecond
}

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
    *fileTime = MakeFileTime(UnitsNow());
}

bool SetSystemTime(const SYSTEMTIME* systemTime) {
    FILETIME fileTime{};
    if (!SystemTimeToFileTime(systemTime, &fileTime)) {
        return false;
    }
    // Valid records lie below 2^63 units, so the count fits a signed number.
    const std::int64_t unitsSince1970 =
        static_cast<std::int64_t>(FileTimeCount(fileTime)) - kUnitsFrom1601To1970;
    // Rounded toward the past, so that the nanoseconds are never negative.
    std::int64_t seconds = unitsSince1970 / kUnitsPerSecond;
    std::int64_t units = unitsSince1970 % kUnitsPerSecond;
    if (units < 0) {
        units += kUnitsPerSecond;
        --seconds;
    }
    if (const int failure = CurrentSystemClock().Set({seconds, units * 100})) {
        SetLastError(static_cast<std::uint32_t>(failure));
        return false;
    }
    return true;
}

}  // namespace platform
