// Feeds: any 64-bit timestamp, any calendar record, any clock reading.
// Checks against the calendar computed again (calendar_oracle.h): a
// timestamp reads as its era's base (bit 31 of the seconds) plus its seconds
// plus its fraction's milliseconds, truncated, on the right calendar day and
// weekday, and ToSeconds is that count in seconds; a record converts exactly
// when it is a valid one, to the seconds and the rounded fraction of its
// era, and reads back at the same millisecond or, when the rounding went
// down, one earlier, wherever the eras reach; and Now gives, for any clock,
// what FromSystemTime gives for the calendar reading of that clock (the zero
// timestamp past the calendar).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/calendar_oracle.h"
#include "fuzz/era_count.h"
#include "fuzz/fixed_clock.h"
#include "fuzz/fuzz_input.h"
#include "platform/calendar.h"
#include "platform/system_time.h"
#include "sntp/ntp_timestamp.h"

namespace {

using fuzz::Check;

using fuzz::kBase1900;
using fuzz::kBase2036;
using fuzz::MillisecondsOf;
// The first reading that reads back as itself, and the first after the last.
const std::uint64_t kReadableFrom = kBase1900 + (std::uint64_t{1} << 31) * fuzz::kUnitsPerSecond;
const std::uint64_t kReadableUntil = kBase2036 + (std::uint64_t{1} << 31) * fuzz::kUnitsPerSecond;
const std::uint64_t kCalendarEnd =
    *fuzz::CountOf(SYSTEMTIME{30827, 12, 0, 31, 23, 59, 59, 999}) + fuzz::kUnitsPerMs;

void CheckTimestamp(std::uint64_t raw) {
    const CNtpTimestamp t(raw);
    const std::uint64_t ms = MillisecondsOf(t.Fraction());
    Check(ms < 1000 || t.Fraction() == 0xFFFF'FFFFU);
    const std::uint64_t count = fuzz::EraCount(t);
    Check(platform::FileTimeCount(t.ToFileTime()) == count);
    Check(fuzz::SameRecord(t.ToSystemTime(), fuzz::CalendarOf(count)));
    Check(t.ToSeconds() == static_cast<double>(count) / 1e7);
}

void CheckRecord(const SYSTEMTIME& record) {
    const CNtpTimestamp t = CNtpTimestamp::FromSystemTime(record);
    const std::optional<std::uint64_t> count = fuzz::CountOf(record);
    if (!count) {
        Check(t == CNtpTimestamp());
        return;
    }
    const std::uint64_t base = *count >= kBase2036 ? kBase2036 : kBase1900;
    // Before 1900 the difference wraps, as the header says.
    Check(t.Seconds() == static_cast<std::uint32_t>((*count - base) / fuzz::kUnitsPerSecond));
    const std::uint64_t ms = record.wMilliseconds;
    Check(t.Fraction() == (ms * 0xFFFF'FFFFULL + 500) / 1000);
    if (*count < kReadableFrom || *count >= kReadableUntil) {
        return;
    }
    const std::uint64_t readBack = platform::FileTimeCount(t.ToFileTime());
    const bool roundedDown = std::uint64_t{t.Fraction()} * 1000 < ms * 0xFFFF'FFFFULL;
    Check(readBack == *count - (roundedDown ? fuzz::kUnitsPerMs : 0));
}

void CheckNow(std::uint64_t reading) {
    const fuzz::FixedClock clock(reading);
    const CNtpTimestamp now = CNtpTimestamp::Now();
    if (reading >= kCalendarEnd) {
        Check(now == CNtpTimestamp());
        return;
    }
    SYSTEMTIME calendar{};
    platform::ReadSystemTime(&calendar);
    Check(fuzz::SameRecord(calendar, fuzz::CalendarOf(reading)));
    Check(now == CNtpTimestamp::FromSystemTime(calendar));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input({data, size});
    CheckTimestamp(input.Number(8));
    SYSTEMTIME record{};
    record.wYear = static_cast<std::uint16_t>(input.Number(2));
    record.wMonth = input.Byte();
    record.wDayOfWeek = input.Byte();
    record.wDay = input.Byte();
    record.wHour = input.Byte();
    record.wMinute = input.Byte();
    record.wSecond = input.Byte();
    record.wMilliseconds = static_cast<std::uint16_t>(input.Number(2));
    CheckRecord(record);
    // Below 2^63, where the calendar conversions are defined: the clock's own range.
    CheckNow(input.Number(8) >> 1);
    return 0;
}
