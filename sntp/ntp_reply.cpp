#include "sntp/ntp_reply.h"

#include "platform/error_numbers.h"
#include "sntp/ntp_packet.h"

namespace ntp {
namespace {

bool IsAnswerTo(std::span<const std::uint8_t, kHeaderSize> header, CNtpTimestamp sent) {
    const std::uint8_t mode = header[kModeByte] & 0x07;
    if (mode != kModeServer) {
        return false;
    }
    // The server echoes our transmit timestamp as its originate timestamp;
    // all 64 bits must match, or this is not the answer to our request.
    if (ReadTimestamp(header.subspan<kOriginateOffset, 8>()) != sent) {
        return false;
    }
    // A server that has not set its transmit time has not answered.
    return ReadTimestamp(header.subspan<kTransmitOffset, 8>()) != CNtpTimestamp();
}

}  // namespace

int DecodeReply(std::span<const std::uint8_t> datagram, CNtpTimestamp sent,
                NtpQueryResult& result) {
    if (datagram.empty()) {
        return ERROR_GRACEFUL_DISCONNECT;
    }
    if (datagram.size() < kHeaderSize) {
        return ERROR_INVALID_DATA;
    }
    const auto header = datagram.first<kHeaderSize>();
    if (!IsAnswerTo(header, sent)) {
        return ERROR_INVALID_DATA;
    }
    result.leapIndicator = header[kModeByte] >> 6;
    result.stratum = header[kStratumByte];
    result.originateTime = ReadTimestamp(header.subspan<kOriginateOffset, 8>());
    result.receiveTime = ReadTimestamp(header.subspan<kReceiveOffset, 8>());
    result.transmitTime = ReadTimestamp(header.subspan<kTransmitOffset, 8>());
    return 0;
}

bool IsSynchronized(const NtpQueryResult& result) {
    if (result.leapIndicator == kLeapNotSynchronized) {
        return false;
    }
    if (result.stratum == kStratumKissOfDeath) {
        return false;
    }
    return result.stratum <= kMaxStratum;
}

}  // namespace ntp
