/*
 * Keeps one process-wide pointer to the clock in use, which a ClockReplacement swaps for its
 * lifetime and then restores, so nested replacements must end in reverse order.
 */
#include "platform/system_clock.h"

namespace platform {
namespace {

SystemClock* clockInUse = &SystemRealTimeClock();

}  // namespace

SystemClock& CurrentSystemClock() {
    return *clockInUse;
}

ClockReplacement::ClockReplacement(SystemClock& replacement) : previous(clockInUse) {
    clockInUse = &replacement;
}

ClockReplacement::~ClockReplacement() {
    clockInUse = previous;
}

}  // namespace platform
