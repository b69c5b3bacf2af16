#pragma once

#include <cstdint>
#include <optional>

#include "ntp_responder/ntp_time.h"

namespace ntp_responder {

// What the clock reads, never sets: CLOCK_REALTIME and CLOCK_BOOTTIME. A test gives
// readings of its own.
struct ClockSources {
    NtpTime (*realtime)() = SystemClockNow;
    NtpTime (*boottime)() = BootClockNow;  // a duration since boot, as 2^-32 s units
};

// The time this server claims. It only ever reads the clocks: the responder runs as
// root beside the client under test and must never be the thing that moves the clock.
class ResponderClock {
  public:
    // Stopped at `fixedInstant` when one is given, so a test knows the receive timestamp
    // to the last bit; otherwise CLOCK_REALTIME moved by `offset` (2^-32 s, may be
    // negative). With `ownClock`, a clock of its own, as a remote server keeps: CLOCK_BOOTTIME
    // plus what CLOCK_REALTIME (and `offset`) was ahead of it when this clock was made, so
    // that a step of the system clock (the client's) does not move it.
    ResponderClock(std::int64_t offset, std::optional<NtpTime> fixedInstant, bool ownClock = false,
                   ClockSources sources = {})
        : offsetUnits(offset),
          fixed(fixedInstant),
          clocks(sources),
          realtimeLessBoottime(ownClock ? std::optional(RealtimeLessBoottime(clocks))
                                        : std::nullopt) {}

    NtpTime ReceiveTime() const { return fixed ? *fixed : Now(); }

    // Called once the hold is over. A stopped clock cannot show the hold by itself, so
    // it is added; a running clock has already moved on by then.
    NtpTime TransmitTime(NtpTime receiveTime, std::uint32_t holdMs) const {
        return fixed ? receiveTime + MillisecondsToUnits(holdMs) : Now();
    }

  private:
    // CLOCK_REALTIME less CLOCK_BOOTTIME: the real-time clock read between two readings of
    // the boot clock and taken against their midpoint; of several tries, the one whose
    // readings lay closest together, as the process may be held up between any two (a
    // guest booting under emulation, for tens of milliseconds).
    static NtpTime RealtimeLessBoottime(const ClockSources& clocks) {
        NtpTime narrowest = ~NtpTime{0};
        NtpTime gap = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const NtpTime bootBefore = clocks.boottime();
            const NtpTime real = clocks.realtime();
            const NtpTime window = clocks.boottime() - bootBefore;
            if (window < narrowest) {
                narrowest = window;
                gap = real - (bootBefore + window / 2);
            }
        }
        return gap;
    }

    // Two's-complement wrap: adding a negative offset is subtracting it, era wrap included.
    NtpTime Now() const {
        const NtpTime base =
            realtimeLessBoottime ? clocks.boottime() + *realtimeLessBoottime : clocks.realtime();
        return base + static_cast<std::uint64_t>(offsetUnits);
    }

    std::int64_t offsetUnits;
    std::optional<NtpTime> fixed;
    ClockSources clocks;
    std::optional<NtpTime> realtimeLessBoottime;
};

}  // namespace ntp_responder
