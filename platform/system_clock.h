#pragma once

// The replaceable clock that the time calls of system_time.h work on, and
// the system's own real-time clock behind it.

#include <cstdint>

namespace platform {

// The clock that platform::ReadSystemTime reads, platform::SetSystemTimeTo
// sets and platform::StepSystemTime moves. It counts what its callers count:
// 100-ns units since 1601-01-01 00:00:00 UTC, a FILETIME's count. Each system
// converts to its own form once, at its edge (platform/posix, platform/win32).
//
// The program always uses the system's (SystemRealTimeClock); tests put a
// clock of their own in its place (ClockReplacement), so that a test of the
// clock step never depends on, or moves, this machine's clock.
class SystemClock {
  public:
    virtual ~SystemClock() = default;
    virtual std::uint64_t Read() = 0;
    // Set and Step return 0 when the clock was changed; otherwise the error
    // number (in the Windows numbering, last_error.h) that says why not.
    // Set puts the clock at `count`.
    virtual int Set(std::uint64_t count) = 0;
    // Step moves the clock by `units` (back when negative) from wherever it
    // stands at the moment of the change.
    virtual int Step(std::int64_t units) = 0;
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
