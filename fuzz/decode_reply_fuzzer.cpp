// Any bytes at all as the reply to our request. Besides crashes, leaks and
// undefined behaviour, it stops on a reply taken that is not our answer, on a
// refusal that wrote to the result, and on a refusal whose reason is not the
// one rule that a plain reading of the bytes says it broke first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/system_headers.h"
#include "sntp/ntp_reply.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();  // libFuzzer keeps the input that did it
    }
}

// Read here by hand rather than by the code under test.
CNtpTimestamp TimestampAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value = value << 8 | bytes[at + i];
    }
    return CNtpTimestamp(value);
}

// What no decoding can produce, so that any write to it shows.
NtpQueryResult Untouched() {
    NtpQueryResult result;
    result.leapIndicator = -1;
    result.stratum = -1;
    result.originateTime = CNtpTimestamp(0x0123456789ABCDEF);
    result.receiveTime = CNtpTimestamp(0x0123456789ABCDEF);
    result.transmitTime = CNtpTimestamp(0x0123456789ABCDEF);
    result.destinationTime = CNtpTimestamp(0x0123456789ABCDEF);
    return result;
}

// The rules in their order, read from the bytes without the code under test:
// each datagram breaks exactly one first rule, or none.
ntp::ReplyRefusal FirstRuleBroken(std::span<const std::uint8_t> bytes, CNtpTimestamp sent) {
    using enum ntp::ReplyRefusal;
    if (bytes.empty()) {
        return Empty;
    }
    if (bytes.size() < 48) {
        return TooShort;
    }
    if ((bytes[0] & 0x07) != 4) {
        return NotFromServer;
    }
    if (TimestampAt(bytes, 24) != sent) {
        return NotOurEcho;
    }
    if (TimestampAt(bytes, 40) == CNtpTimestamp()) {
        return NoTransmitTime;
    }
    return None;
}

bool SameFields(const NtpQueryResult& a, const NtpQueryResult& b) {
    return a.leapIndicator == b.leapIndicator && a.stratum == b.stratum &&
           a.originateTime == b.originateTime && a.receiveTime == b.receiveTime &&
           a.transmitTime == b.transmitTime && a.destinationTime == b.destinationTime;
}

void DecodeAs(std::span<const std::uint8_t> datagram, CNtpTimestamp sent) {
    NtpQueryResult result = Untouched();
    const ntp::ReplyRefusal reason = ntp::DecodeReply(datagram, sent, result);
    Check(reason == FirstRuleBroken(datagram, sent));
    if (reason != ntp::ReplyRefusal::None) {
        Check(ntp::ErrorNumberOf(reason) ==
              (datagram.empty() ? ERROR_GRACEFUL_DISCONNECT : ERROR_INVALID_DATA));
        Check(SameFields(result, Untouched()));
        return;
    }
    // Taken, so no rule was broken: the fields the reply holds are the
    // reply's, and T1 and T4, which the query sets, are untouched.
    Check(result.leapIndicator == datagram[0] >> 6);
    Check(result.stratum == datagram[1]);
    Check(result.originateTime == Untouched().originateTime);
    Check(result.destinationTime == Untouched().destinationTime);
    Check(result.receiveTime == TimestampAt(datagram, 32));
    Check(result.transmitTime == TimestampAt(datagram, 40));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    // Most replies are refused by their originate field alone; decoding each
    // also as the answer to the request it echoes lets the fuzzer reach the
    // checks behind that one.
    if (size >= 32) {
        const CNtpTimestamp echoed = TimestampAt(datagram, 24);
        DecodeAs(datagram, echoed);
        DecodeAs(datagram, CNtpTimestamp(echoed.Value() ^ 1));
    }
    DecodeAs(datagram, CNtpTimestamp::FromParts(0xE93C7F00, 0x1F7CED91));
    return 0;
}
