#include "sntp/ntp_query_result.h"

namespace ntp {

void ComputeDelayAndOffset(NtpQueryResult& result) {
    const double t1 = result.originateTime.ToSeconds();
    const double t2 = result.receiveTime.ToSeconds();
    const double t3 = result.transmitTime.ToSeconds();
    const double t4 = result.destinationTime.ToSeconds();
    // delay = (T4 - T1) - (T3 - T2): the time the exchange took here, less
    // the time the server held the request.
    result.roundTripDelay = (t4 - t1) - (t3 - t2);
    // offset = ((T2 - T1) + (T3 - T4)) / 2, in seconds.
    result.clockOffset = ((t2 - t1) + (t3 - t4)) * 0.5;
}

}  // namespace ntp
