/*
 * Turns NTP timestamps into their big-endian wire bytes and back, and builds the client's request
 * from them. Shifts rather than memory copies fix the byte order, so the result is the same on any
 * host.
 */
#include "sntp/ntp_packet.h"

namespace ntp {
namespace {

std::uint32_t ReadWord(std::span<const std::uint8_t, 4> b) {
    // Each byte is widened to unsigned 32 bits before its shift; as a promoted int, 0x80 << 24
    // would not fit.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

void WriteWord(std::uint32_t word, std::span<std::uint8_t, 4> b) {
    b[0] = static_cast<std::uint8_t>(word >> 24);
    b[1] = static_cast<std::uint8_t>(word >> 16);
    b[2] = static_cast<std::uint8_t>(word >> 8);
    b[3] = static_cast<std::uint8_t>(word);
}

}  // namespace

CNtpTimestamp ReadTimestamp(std::span<const std::uint8_t, 8> bytes) {
    return CNtpTimestamp::FromParts(ReadWord(bytes.first<4>()), ReadWord(bytes.last<4>()));
}

void WriteTimestamp(CNtpTimestamp timestamp, std::span<std::uint8_t, 8> bytes) {
    WriteWord(timestamp.Seconds(), bytes.first<4>());
    WriteWord(timestamp.Fraction(), bytes.last<4>());
}

Request BuildRequest(CNtpTimestamp transmit) {
    Request request{};
    request[kModeByte] = kClientRequestByte;
    WriteTimestamp(transmit, std::span(request).subspan<kTransmitOffset, 8>());
    return request;
}

}  // namespace ntp
