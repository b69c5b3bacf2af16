#pragma once

#include <cstdint>

#include "sntp/ntp_query_client.h"
#include "sntp/ntp_query_result.h"

// Why `result` may not move the clock at all, the first rule it breaks in
// the order they are checked; StepRefusal::None when it may. The one answer
// to the question: SynchronizeClock prints from it, and a caller that has a
// privilege to give up before the refusal is printed asks it first.
enum class StepRefusal {
    None,             // a synchronised server, and an offset under the one-hour limit
    NotSynchronized,  // the server's time is no time to set (ntp::IsSynchronized)
    NotUnderAnHour,   // an offset of an hour or more either way, or not a number
};
StepRefusal StepRefusalOf(const NtpQueryResult& result);

// With /s, after the report: moves the system clock by the offset that the
// query measured, through `client`, and prints what became of it; a result
// that may not step it is refused, with the lines that say why, before the
// clock is read. Returns true only when the clock was stepped.
bool SynchronizeClock(CNtpQueryClient& client, const NtpQueryResult& result);

// The correction for `clockOffset` seconds in 100-ns units: the half is added
// before the truncation toward zero, so 0.25 s gives 2 500 000 and -0.25 s
// gives -2 499 999. Only for offsets under the one-hour limit.
std::int64_t ClockAdjustment(double clockOffset);
