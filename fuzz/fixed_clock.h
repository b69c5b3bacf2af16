#pragma once

// The system clock in use, standing at one reading for as long as the object
// lives: Now and ReadSystemTime read it, and it refuses to be set or stepped.
#include <cstdint>

#include "platform/system_clock.h"
#include "platform/system_headers.h"

namespace fuzz {

class FixedClock final : public platform::SystemClock {
  public:
    explicit FixedClock(std::uint64_t count) : reading(count), replacement(*this) {}

    std::uint64_t Read() override { return reading; }
    int Set(std::uint64_t) override { return ERROR_PRIVILEGE_NOT_HELD; }
    int Step(std::int64_t) override { return ERROR_PRIVILEGE_NOT_HELD; }

  private:
    std::uint64_t reading;
    platform::ClockReplacement replacement;
};

}  // namespace fuzz
