#pragma once

#include <chrono>

namespace platform {

// A reading of a clock that only moves forward, whatever is done to the
// system clock, and that also counts the time the machine was suspended
// (CLOCK_BOOTTIME on Linux, the tick count on Windows): a deadline on it
// passes during a suspend as it does on the clock the exchange's timestamps
// come from. Only differences between readings are meaningful.
std::chrono::nanoseconds MonotonicNow();

}  // namespace platform
