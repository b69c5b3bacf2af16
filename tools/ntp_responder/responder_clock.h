#pragma once

#include <cstdint>
#include <optional>

#include "ntp_time.h"

namespace ntp_responder {

// The time this server claims. It only ever reads CLOCK_REALTIME: the responder runs as
// root beside the client under test and must never be the thing that moves the clock.
class ResponderClock {
  public:
    // CLOCK_REALTIME moved by offsetUnits (2^-32 s, may be negative).
    static ResponderClock Real(std::int64_t offsetUnits);
    // Stopped at one instant, so a test knows the receive timestamp to the last bit.
    static ResponderClock Fixed(NtpTime instant);

    NtpTime ReceiveTime() const;

    // Called once the hold is over. A stopped clock cannot show the hold by itself, so
    // it is added; a running clock has already moved on by then.
    NtpTime TransmitTime(NtpTime receiveTime, std::uint32_t holdMs) const;

  private:
    ResponderClock(std::int64_t offsetUnits, std::optional<NtpTime> fixed)
        : offsetUnits_(offsetUnits), fixed_(fixed) {}

    NtpTime Now() const;

    std::int64_t offsetUnits_;
    std::optional<NtpTime> fixed_;
};

}  // namespace ntp_responder
