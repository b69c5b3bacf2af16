#include "platform/monotonic_clock.h"

#include "platform/system_headers.h"

namespace platform {

std::chrono::nanoseconds MonotonicNow() {
    // The tick count goes on while the machine sleeps, as CLOCK_BOOTTIME
    // does; its steps of 10 to 16 ms are fine for a deadline of seconds.
    return std::chrono::milliseconds(GetTickCount64());
}

}  // namespace platform
