#pragma once

#include <cstdint>

namespace platform {

// A time on the real-time clock: whole seconds since 1970-01-01 00:00:00 UTC
// (negative before), and the nanoseconds past that second, 0 to 999 999 999.
struct ClockTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    constexpr bool operator==(const ClockTime&) const = default;
};

// The clock that platform::GetSystemTime reads and platform::SetSystemTime
// sets. The program always uses the system's (SystemRealTimeClock); tests put
// a clock of their own in its place (ClockReplacement), so that a test of the
// clock step never depends on, or moves, this machine's clock.
class SystemClock {
  public:
    virtual ~SystemClock() = default;
    virtual ClockTime Read() = 0;
    // 0 when the clock was set; otherwise the error number (in the Windows
    // numbering, last_error.h) that says why it was not.
    virtual int Set(ClockTime time) = 0;
};

SystemClock& CurrentSystemClock();

// The system's real-time clock: CLOCK_REALTIME on Linux, the system time on
// Windows.
SystemClock& SystemRealTimeClock();

// Puts `replacement` in the place of the clock in use for as long as the
// object lives, and then puts the previous one back. Meant for tests; nothing
// in the program makes one.
class ClockReplacement {
  public:
    explicit ClockReplacement(SystemClock& replacement);
    ~ClockReplacement();
    ClockReplacement(const ClockReplacement&) = delete;
    ClockReplacement& operator=(const ClockReplacement&) = delete;

  private:
    SystemClock* previous;
};

}  // namespace platform
