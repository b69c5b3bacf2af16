#pragma once

#include <cstdint>
#include <span>

#include "sntp/ntp_query_result.h"
#include "sntp/ntp_timestamp.h"

namespace ntp {

// Why a datagram is not the server's answer to our request, one reason per
// rule, in the order the rules are checked.
enum class ReplyRefusal {
    None,            // it is our answer
    Empty,           // no bytes at all
    TooShort,        // less than a whole header
    NotFromServer,   // a mode other than server
    NotOurEcho,      // the originate timestamp is not the transmit time we sent
    NoTransmitTime,  // the server never set its transmit time
};

// Is `datagram` the server's answer to the request that carried `sent` as its
// transmit timestamp? Returns ReplyRefusal::None and fills what the reply
// holds, the leap indicator, the stratum, T2 and T3 of `result`, when it is
// (T1 and T4 are the query's own, and the echoed originate timestamp is only
// our cookie); otherwise returns the first rule it breaks and leaves `result`
// alone. A reply longer than the largest NTP reply never gets here: the
// receive already fails with WSAEMSGSIZE.
ReplyRefusal DecodeReply(std::span<const std::uint8_t> datagram, CNtpTimestamp sent,
                         NtpQueryResult& result);

// The error number that fails the query for `refusal`: ERROR_GRACEFUL_DISCONNECT
// for an empty datagram, ERROR_INVALID_DATA for anything else that is not our
// answer, 0 for our answer.
int ErrorNumberOf(ReplyRefusal refusal);

// May this answer set a clock? Not when the server says that its own clock is
// not synchronised (leap indicator 3), sends a kiss-o'-death (stratum 0), or
// gives a stratum beyond the protocol's 15: the time it sends is then no time
// to set. Such answers are still reported as they came.
bool IsSynchronized(const NtpQueryResult& result);

}  // namespace ntp
