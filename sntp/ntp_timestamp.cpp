#include "sntp/ntp_timestamp.h"

#include "platform/calendar.h"
#include "platform/system_time.h"

namespace {

// The two era bases as FILETIME counts, exactly 2^32 seconds apart.
constexpr std::uint64_t kBase1900 = 94'354'848'000'000'000;   // 1900-01-01 00:00:00
constexpr std::uint64_t kBase2036 = 137'304'520'960'000'000;  // 2036-02-07 06:28:16
static_assert(kBase2036 - kBase1900 == (std::uint64_t{1} << 32) * 10'000'000);

constexpr std::uint64_t kUnitsPerSecond = 10'000'000;
constexpr std::uint64_t kUnitsPerMillisecond = 10'000;
// The fraction scale is 2^32 - 1, not 2^32, both ways; 0xFFFFFFFF reads as 1000 ms.
constexpr double kFractionScale = 4294967295.0;

// A count as a timestamp of the era it falls in; what lies below a
// millisecond is dropped first, as a calendar reading drops it. From 1900 on
// that changes no whole second; before 1900 the difference from the base
// wraps, and its second would depend on the part below a millisecond, where
// a reading of the calendar at the same millisecond has none.
CNtpTimestamp FromCount(std::uint64_t exactCount) {
    const std::uint64_t count = exactCount - exactCount % kUnitsPerMillisecond;
    const std::uint64_t base = count >= kBase2036 ? kBase2036 : kBase1900;
    const auto seconds = static_cast<std::uint32_t>((count - base) / kUnitsPerSecond);
    // fraction = ms / 1000 * (2^32 - 1), rounded half up. Whole numbers give
    // for every ms from 0 to 999 what double arithmetic gives, without its
    // division.
    const std::uint64_t milliseconds = count / kUnitsPerMillisecond % 1000;
    const auto fraction = static_cast<std::uint32_t>((milliseconds * 0xFFFF'FFFFULL + 500) / 1000);
    return CNtpTimestamp::FromParts(seconds, fraction);
}

}  // namespace

CNtpTimestamp CNtpTimestamp::Now() {
    // Read as a count, not as a calendar record: the record, turned back into
    // a count, gives the same timestamp and took longer than the clock read.
    FILETIME now{};
    platform::ReadSystemTimeAsFileTime(&now);
    const std::uint64_t count = platform::FileTimeCount(now);
    return count < platform::kFileTimeCalendarEnd ? FromCount(count) : CNtpTimestamp();
}

CNtpTimestamp CNtpTimestamp::FromSystemTime(const SYSTEMTIME& time) {
    FILETIME fileTime{};
    if (!platform::SystemTimeToFileTime(&time, &fileTime)) {
        return CNtpTimestamp();
    }
    return FromCount(platform::FileTimeCount(fileTime));
}

FILETIME CNtpTimestamp::ToFileTime() const {
    // Multiplying first and dividing second, then truncating: 0 to 1000.
    const auto milliseconds = static_cast<std::uint16_t>(Fraction() * 1000.0 / kFractionScale);
    const std::uint64_t base = (Seconds() & 0x8000'0000U) != 0 ? kBase1900 : kBase2036;
    return platform::MakeFileTime(base + Seconds() * kUnitsPerSecond +
                                  milliseconds * kUnitsPerMillisecond);
}

SYSTEMTIME CNtpTimestamp::ToSystemTime() const {
    SYSTEMTIME time{};
    const FILETIME fileTime = ToFileTime();
    platform::FileTimeToSystemTime(&fileTime, &time);  // every count made above converts
    return time;
}

double CNtpTimestamp::ToSeconds() const {
    return static_cast<double>(platform::FileTimeCount(ToFileTime())) / 10'000'000.0;
}
