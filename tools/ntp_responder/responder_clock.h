#pragma once

#include <cstdint>
#include <optional>

#include "ntp_responder/ntp_time.h"

namespace ntp_responder {

// The time this server claims. It only ever reads CLOCK_REALTIME: the responder runs as
// root beside the client under test and must never be the thing that moves the clock.
class ResponderClock {
  public:
    // Stopped at `fixedInstant` when one is given, so a test knows the receive timestamp
    // to the last bit; otherwise CLOCK_REALTIME moved by `offset` (2^-32 s, may be negative).
    ResponderClock(std::int64_t offset, std::optional<NtpTime> fixedInstant)
        : offsetUnits(offset), fixed(fixedInstant) {}

    NtpTime ReceiveTime() const { return fixed ? *fixed : Now(); }

    // Called once the hold is over. A stopped clock cannot show the hold by itself, so
    // it is added; a running clock has already moved on by then.
    NtpTime TransmitTime(NtpTime receiveTime, std::uint32_t holdMs) const {
        return fixed ? receiveTime + MillisecondsToUnits(holdMs) : Now();
    }

  private:
    // Two's-complement wrap: adding a negative offset is subtracting it, era wrap included.
    NtpTime Now() const { return SystemClockNow() + static_cast<std::uint64_t>(offsetUnits); }

    std::int64_t offsetUnits;
    std::optional<NtpTime> fixed;
};

}  // namespace ntp_responder
