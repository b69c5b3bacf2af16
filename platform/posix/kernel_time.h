#pragma once

#include <time.h>

#include <cstdint>

// The one conversion between the seam's 100-ns counts since 1601
// (system_clock.h) and the kernel's seconds and nanoseconds since 1970.

namespace platform {

// Every time of the calendar range that the kernel holds must reach it and
// come back whole. A 32-bit time_t (Debian 12's armhf default) ends at
// 2038-01-19 03:14:07 UTC, and a later time would wrap, so such a build
// takes glibc's 64-bit one (cmake/arm-linux-gnueabihf.cmake).
static_assert(sizeof(time_t) >= sizeof(std::int64_t),
              "build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64 where time_t is 32 bits");

inline constexpr std::int64_t kUnitsPerSecond = 10'000'000;
// 100-ns units from 1601-01-01 to 1970-01-01 (134 774 days).
inline constexpr std::int64_t kUnitsFrom1601To1970 = 116'444'736'000'000'000;

// `units` of 100 ns (since 1970, or of a step) as whole seconds and the
// nanoseconds past them. The seconds are rounded toward the past so that the
// nanoseconds lie in [0, 1e9), as the kernel requires of a time and of the
// amount of a step alike: -1 unit is {-1, 999 999 900}.
constexpr timespec KernelTimeOf(std::int64_t units) {
    std::int64_t seconds = units / kUnitsPerSecond;
    std::int64_t rest = units % kUnitsPerSecond;
    if (rest < 0) {
        rest += kUnitsPerSecond;
        --seconds;
    }
    return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

// A reading of the real-time clock as a count since 1601; what is below
// 100 ns is dropped.
constexpr std::uint64_t FileTimeCountOf(const timespec& time) {
    const std::int64_t unitsSince1970 =
        std::int64_t{time.tv_sec} * kUnitsPerSecond + time.tv_nsec / 100;
    return static_cast<std::uint64_t>(unitsSince1970 + kUnitsFrom1601To1970);
}

// A count since 1601 as a time of the real-time clock. Counts of valid
// calendar records lie below 2^63.
constexpr timespec KernelTimeOfCount(std::uint64_t count) {
    return KernelTimeOf(static_cast<std::int64_t>(count) - kUnitsFrom1601To1970);
}

}  // namespace platform
