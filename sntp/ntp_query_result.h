#pragma once

#include <cstdint>

#include "sntp/ntp_timestamp.h"

// What one exchange with a server yields.
struct NtpQueryResult {
    std::int32_t leapIndicator = 0;  // 0 to 3; 3 means the server's clock is not synchronised
    std::int32_t stratum = 0;        // 0 to 255; 0 is a kiss-o'-death
    CNtpTimestamp originateTime;     // T1: the request left us, as the server echoes it
    CNtpTimestamp receiveTime;       // T2: the server received the request
    CNtpTimestamp transmitTime;      // T3: the server sent the reply
    CNtpTimestamp destinationTime;   // T4: the reply was found waiting here
    double roundTripDelay = 0.0;     // seconds
    double clockOffset = 0.0;        // seconds; positive when the server's clock is ahead
};

// Fills roundTripDelay and clockOffset from the four timestamps.
void ComputeDelayAndOffset(NtpQueryResult& result);
