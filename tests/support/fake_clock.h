#pragma once

#include <optional>
#include <vector>

#include "platform/system_clock.h"

namespace test {

// Stands in for the system clock for as long as it lives:
// platform::GetSystemTime reads `reading` (the real time when it is empty),
// and platform::SetSystemTime records the time it would set and answers
// `setError`.
class FakeClock final : public platform::SystemClock {
  public:
    FakeClock();

    platform::ClockTime Read() override;
    int Set(platform::ClockTime time) override;

    std::optional<platform::ClockTime> reading;
    int setError = 0;  // the error number that setting fails with; 0: it succeeds
    int reads = 0;
    std::vector<platform::ClockTime> sets;

  private:
    platform::ClockReplacement replacement;
};

}  // namespace test
