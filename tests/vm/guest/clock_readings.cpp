// Prints, in nanoseconds on one line, CLOCK_REALTIME - CLOCK_BOOTTIME,
// CLOCK_BOOTTIME and CLOCK_MONOTONIC. The first changes only when the
// clock is stepped (both clocks run on through a suspend, and a slew or
// frequency change moves it by far less than the checks' tolerance), so its
// change across a run of timeprobe is the step that run made.
#include <time.h>

#include <cstdint>
#include <cstdio>

namespace {

std::int64_t Read(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int main() {
    // The real-time clock read between two readings of the boot clock, and
    // taken against their midpoint; of several tries, the one whose readings
    // lay closest together, as the process may be held up between any two
    // (a busy host runs the emulated CPU in bursts).
    std::int64_t bestWindow = INT64_MAX;
    std::int64_t gap = 0;
    std::int64_t boot = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::int64_t bootBefore = Read(CLOCK_BOOTTIME);
        const std::int64_t real = Read(CLOCK_REALTIME);
        const std::int64_t bootAfter = Read(CLOCK_BOOTTIME);
        if (bootAfter - bootBefore < bestWindow) {
            bestWindow = bootAfter - bootBefore;
            boot = bootBefore + bestWindow / 2;
            gap = real - boot;
        }
    }
    const std::int64_t monotonic = Read(CLOCK_MONOTONIC);
    std::printf("%lld %lld %lld\n", static_cast<long long>(gap), static_cast<long long>(boot),
                static_cast<long long>(monotonic));
    return 0;
}
