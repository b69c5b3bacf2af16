#include "platform/system_clock.h"

#include <sys/timex.h>
#include <time.h>

#include <cerrno>

#include "platform/posix/error_table.h"
#include "platform/posix/kernel_time.h"

namespace platform {
namespace {

int ErrorOf(int result) {
    return result == -1 ? MapSystemErrno(errno) : 0;
}

class KernelClock final : public SystemClock {
  public:
    std::uint64_t Read() override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return FileTimeCountOf(now);
    }

    int Set(std::uint64_t count) override {
        const timespec wanted = KernelTimeOfCount(count);
        return ErrorOf(clock_settime(CLOCK_REALTIME, &wanted));
    }

    // The kernel adds the amount to its clock when the call reaches it, as
    // chrony steps: the time the process spends before the call, stopped or
    // not, is not taken off the clock. With ADJ_NANO the microseconds field
    // carries nanoseconds.
    int Step(std::int64_t units) override {
        const timespec amount = KernelTimeOf(units);
        timex adjustment{};
        adjustment.modes = ADJ_SETOFFSET | ADJ_NANO;
        adjustment.time.tv_sec = amount.tv_sec;
        adjustment.time.tv_usec = amount.tv_nsec;
        return ErrorOf(clock_adjtime(CLOCK_REALTIME, &adjustment));
    }
};

}  // namespace

SystemClock& SystemRealTimeClock() {
    // Built on first use: the clock in use is set up from it before main.
    static KernelClock kernelClock;
    return kernelClock;
}

}  // namespace platform
