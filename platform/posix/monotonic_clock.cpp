#include "platform/monotonic_clock.h"

#include <time.h>

namespace platform {

std::chrono::nanoseconds MonotonicNow() {
    timespec now{};
    // CLOCK_BOOTTIME cannot fail with a valid pointer on any kernel this
    // program runs on (it exists since 2.6.39).
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace platform
