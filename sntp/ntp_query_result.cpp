#include "sntp/ntp_query_result.h"

#include <cstdint>

#include "platform/calendar.h"

namespace ntp {

namespace {

// later - earlier in seconds, the counts subtracted before any division: as
// a double, a count of seconds since 1601 is good to some 2 microseconds
// only, and an offset that much short of a whole millisecond would step the
// clock by a millisecond less.
double SecondsBetween(const CNtpTimestamp& earlier, const CNtpTimestamp& later) {
    const std::uint64_t from = platform::FileTimeCount(earlier.ToFileTime());
    const std::uint64_t to = platform::FileTimeCount(later.ToFileTime());
    return static_cast<double>(static_cast<std::int64_t>(to - from)) / 10'000'000.0;
}

}  // namespace

void ComputeDelayAndOffset(NtpQueryResult& result) {
    const double t2MinusT1 = SecondsBetween(result.originateTime, result.receiveTime);
    const double t3MinusT4 = SecondsBetween(result.destinationTime, result.transmitTime);
    const double t4MinusT1 = SecondsBetween(result.originateTime, result.destinationTime);
    const double t3MinusT2 = SecondsBetween(result.receiveTime, result.transmitTime);
    // delay = (T4 - T1) - (T3 - T2): the time the exchange took here, less
    // the time the server held the request.
    result.roundTripDelay = t4MinusT1 - t3MinusT2;
    // offset = ((T2 - T1) + (T3 - T4)) / 2, in seconds.
    result.clockOffset = (t2MinusT1 + t3MinusT4) * 0.5;
}

}  // namespace ntp
