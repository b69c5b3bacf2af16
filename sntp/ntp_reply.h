#pragma once

#include <cstdint>
#include <span>

#include "sntp/ntp_query_result.h"
#include "sntp/ntp_timestamp.h"

namespace ntp {

// Is `datagram` the server's answer to the request that carried `sent` as its
// transmit timestamp? Returns 0 and fills the leap indicator, the stratum and
// T1 to T3 of `result` when it is; otherwise returns the error number that
// fails the query (ERROR_GRACEFUL_DISCONNECT for an empty datagram,
// ERROR_INVALID_DATA for anything that is not our answer) and leaves
// `result` alone. A reply longer than the largest NTP reply never gets here:
// the receive already fails with WSAEMSGSIZE.
int DecodeReply(std::span<const std::uint8_t> datagram, CNtpTimestamp sent, NtpQueryResult& result);

// May this answer set a clock? Not when the server says that its own clock is
// not synchronised (leap indicator 3), sends a kiss-o'-death (stratum 0), or
// gives a stratum beyond the protocol's 15: the time it sends is then no time
// to set. Such answers are still reported as they came.
bool IsSynchronized(const NtpQueryResult& result);

}  // namespace ntp
