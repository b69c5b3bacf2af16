#pragma once

#include <cstdint>
#include <functional>

#include "sntp/ntp_query_client.h"
#include "sntp/ntp_query_result.h"

// With /s, after the report: moves the system clock by the offset that the
// query measured, through `client`, and prints what became of it. Returns
// true only when the clock was set. When the result may not set a clock at
// all, `beforeRefusal` is called before the refusal is printed (and before
// the clock is read), so that the caller can give up the right to set it
// while the run still prints.
bool SynchronizeClock(CNtpQueryClient& client, const NtpQueryResult& result,
                      const std::function<void()>& beforeRefusal);

// The correction for `clockOffset` seconds in 100-ns units: the half is added
// before the truncation toward zero, so 0.25 s gives 2 500 000 and -0.25 s
// gives -2 499 999. Only for offsets under the one-hour limit.
std::int64_t ClockAdjustment(double clockOffset);
