#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/system_clock.h"

namespace test {

// A count of the seam (100-ns units since 1601) for a time written as POSIX
// seconds since 1970 and the 100-ns units past them.
constexpr std::uint64_t CountAt(std::int64_t secondsSince1970, std::int64_t units = 0) {
    return static_cast<std::uint64_t>((secondsSince1970 + 11'644'473'600) * 10'000'000 + units);
}

// Stands in for the system clock for as long as it lives:
// platform::ReadSystemTime reads `reading` (the real time when it is empty);
// platform::SetSystemTimeTo records the time it would set, and
// platform::StepSystemTime the amount it would step by, and both answer
// `setError`. With `hold`, the thread that makes the given reading is held
// there, as a stopped process would be.
class FakeClock final : public platform::SystemClock {
  public:
    FakeClock();

    std::uint64_t Read() override;
    int Set(std::uint64_t count) override;
    int Step(std::int64_t units) override;

    // Holds the reading thread for `length`, just before or just after the
    // clock is read for the `reading`th time (counting from 1).
    struct Hold {
        int reading;
        enum { Before, After } when;
        std::chrono::milliseconds length;
    };

    std::optional<std::uint64_t> reading;
    std::optional<Hold> hold;
    int setError = 0;  // the error number that setting or stepping fails with; 0: it succeeds
    int reads = 0;
    std::vector<std::uint64_t> sets;
    std::vector<std::int64_t> steps;

  private:
    platform::ClockReplacement replacement;
};

}  // namespace test
