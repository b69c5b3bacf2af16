#include "platform/system_clock.h"

#include <time.h>

#include <cerrno>

#include "platform/posix/error_table.h"

namespace platform {
namespace {

class KernelClock final : public SystemClock {
  public:
    ClockTime Read() override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return {now.tv_sec, now.tv_nsec};
    }

    int Set(ClockTime time) override {
        const timespec wanted{static_cast<time_t>(time.seconds),
                              static_cast<long>(time.nanoseconds)};
        return clock_settime(CLOCK_REALTIME, &wanted) == 0 ? 0 : MapSystemErrno(errno);
    }
};

}  // namespace

SystemClock& SystemRealTimeClock() {
    // Built on first use: the clock in use is set up from it before main.
    static KernelClock kernelClock;
    return kernelClock;
}

}  // namespace platform
