/*
 * Decides whether a datagram answers the client's request and takes the server's times from it
 * only if so. DecodeReply checks the size before it reads a field, and finishes its checks before
 * the first write to the result. ErrorNumberOf turns its refusal into the number to throw, while
 * IsSynchronized judges separately whether accepted times may set a clock.
 */
#include "sntp/ntp_reply.h"

#include "platform/system_headers.h"
#include "sntp/ntp_packet.h"

namespace ntp {

ReplyRefusal DecodeReply(std::span<const std::uint8_t> datagram, CNtpTimestamp sent,
                         NtpQueryResult& result) {
    if (datagram.empty()) {
        return ReplyRefusal::Empty;
    }
    if (datagram.size() < kHeaderSize) {
        return ReplyRefusal::TooShort;
    }
    const auto header = datagram.first<kHeaderSize>();
    // The low three bits are the mode: 0x1C (leap 0, version 3, mode 4) passes, while 0x1B, the
    // client's own request byte, is refused.
    if ((header[kModeByte] & 0x07) != kModeServer) {
        return ReplyRefusal::NotFromServer;
    }
    // A datagram that anyone on the path could send: the server echoes our
    // transmit timestamp as its originate timestamp, and all 64 bits must
    // match, or this is not the answer to our request.
    if (ReadTimestamp(header.subspan<kOriginateOffset, 8>()) != sent) {
        return ReplyRefusal::NotOurEcho;
    }
    if (ReadTimestamp(header.subspan<kTransmitOffset, 8>()) == CNtpTimestamp()) {
        return ReplyRefusal::NoTransmitTime;
    }
    // The top two bits, so 0 to 3: a first byte of 0xDC gives 3.
    result.leapIndicator = header[kModeByte] >> 6;
    result.stratum = header[kStratumByte];
    result.receiveTime = ReadTimestamp(header.subspan<kReceiveOffset, 8>());
    result.transmitTime = ReadTimestamp(header.subspan<kTransmitOffset, 8>());
    return ReplyRefusal::None;
}

int ErrorNumberOf(ReplyRefusal refusal) {
    switch (refusal) {
        case ReplyRefusal::None:
            return 0;
        case ReplyRefusal::Empty:
            return ERROR_GRACEFUL_DISCONNECT;
        case ReplyRefusal::TooShort:
        case ReplyRefusal::NotFromServer:
        case ReplyRefusal::NotOurEcho:
        case ReplyRefusal::NoTransmitTime:
            break;
    }
    return ERROR_INVALID_DATA;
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
