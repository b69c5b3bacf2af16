#pragma once

// A timestamp's count of 100-ns units since 1601 by the era rule, computed
// here rather than by the code under test: bit 31 of the seconds set counts
// from 1900-01-01, clear from 2036-02-07 06:28:16, and the fraction gives
// floor(fraction * 1000 / (2^32 - 1)) milliseconds.
#include <cstdint>

#include "fuzz/calendar_oracle.h"
#include "sntp/ntp_timestamp.h"

namespace fuzz {

inline const std::uint64_t kBase1900 = *CountOf(SYSTEMTIME{1900, 1, 0, 1, 0, 0, 0, 0});
inline const std::uint64_t kBase2036 = kBase1900 + (std::uint64_t{1} << 32) * kUnitsPerSecond;

inline std::uint64_t MillisecondsOf(std::uint32_t fraction) {
    return std::uint64_t{fraction} * 1000 / 0xFFFF'FFFFULL;
}

inline std::uint64_t EraCount(const CNtpTimestamp& t) {
    const std::uint64_t base = (t.Seconds() >> 31) != 0 ? kBase1900 : kBase2036;
    return base + t.Seconds() * kUnitsPerSecond + MillisecondsOf(t.Fraction()) * kUnitsPerMs;
}

}  // namespace fuzz
