#pragma once

#include <cstdint>

#include "sntp/ntp_timestamp.h"

// What one exchange with a server yields. ntp::DecodeReply fills what the
// reply holds (leap indicator, stratum, T2, T3); the query sets T1 and T4,
// which it reads on this machine's clock, and then the delay and offset.
struct NtpQueryResult {
    std::int32_t leapIndicator = 0;  // 0 to 3; 3 means the server's clock is not synchronised
    std::int32_t stratum = 0;        // 0 to 255; 0 is a kiss-o'-death
    CNtpTimestamp originateTime;     // T1: the request left us, by our clock
    CNtpTimestamp receiveTime;       // T2: the server received the request
    CNtpTimestamp transmitTime;      // T3: the server sent the reply
    CNtpTimestamp destinationTime;   // T4: the reply was found waiting here
    double roundTripDelay = 0.0;     // seconds
    double clockOffset = 0.0;        // seconds; positive when the server's clock is ahead
};

namespace ntp {

// Fills roundTripDelay and clockOffset from the four timestamps.
void ComputeDelayAndOffset(NtpQueryResult& result);

}  // namespace ntp
