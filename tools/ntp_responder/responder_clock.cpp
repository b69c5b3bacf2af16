/*
 * Supplies the receive and transmit stamps of a reply, either both derived from one frozen instant
 * or both read from CLOCK_REALTIME plus an offset.
 */
#include "responder_clock.h"

#include <time.h>

#include <cerrno>
#include <system_error>

namespace ntp_responder {

ResponderClock ResponderClock::Real(std::int64_t offsetUnits) {
    return ResponderClock(offsetUnits, std::nullopt);
}

ResponderClock ResponderClock::Fixed(NtpTime instant) {
    // The offset is 0 because Now() is never reached while fixed_ holds a value.
    return ResponderClock(0, instant);
}

NtpTime ResponderClock::ReceiveTime() const {
    return fixed_ ? *fixed_ : Now();
}

NtpTime ResponderClock::TransmitTime(NtpTime receiveTime, std::uint32_t holdMs) const {
    // Frozen with holdMs 500, this gives receiveTime plus half a second, 2^31 units.
    return fixed_ ? receiveTime + MillisecondsToUnits(holdMs) : Now();
}

NtpTime ResponderClock::Now() const {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        throw std::system_error(errno, std::generic_category(), "clock_gettime(CLOCK_REALTIME)");
    }
    // Two's-complement wrap: adding a negative offset is subtracting it, era wrap included.
    return FromUnix(now.tv_sec, now.tv_nsec) + static_cast<std::uint64_t>(offsetUnits_);
}

}  // namespace ntp_responder
