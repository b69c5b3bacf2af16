#pragma once

// The 48-byte NTP header as the server reads and writes it (RFC 5905, figure 8):
//
//   0                   1                   2                   3
//   0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |LI | VN  |Mode |    Stratum    |     Poll      |   Precision   |   0
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//  |                          Root Delay                           |   4
//  |                       Root Dispersion                         |   8
//  |                     Reference Identifier                      |  12
//  |                  Reference Timestamp (64)                     |  16
//  |                  Originate Timestamp (64)                     |  24
//  |                   Receive Timestamp (64)                      |  32
//  |                   Transmit Timestamp (64)                     |  40
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// Every field is big-endian. The names are the client's, so that a reader of both sees
// one packet.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ntp_responder/ntp_time.h"

namespace ntp_responder {

inline constexpr std::size_t kHeaderSize = 48;

inline constexpr std::size_t kModeByte = 0;  // leap indicator, version and mode
inline constexpr std::size_t kStratumByte = 1;
inline constexpr std::size_t kPollByte = 2;
inline constexpr std::size_t kPrecisionByte = 3;
inline constexpr std::size_t kRootDelayOffset = 4;
inline constexpr std::size_t kRootDispersionOffset = 8;
inline constexpr std::size_t kReferenceIdOffset = 12;
inline constexpr std::size_t kReferenceOffset = 16;
inline constexpr std::size_t kOriginateOffset = 24;
inline constexpr std::size_t kReceiveOffset = 32;
inline constexpr std::size_t kTransmitOffset = 40;

inline constexpr std::uint8_t kModeServer = 4;

using Packet = std::array<std::uint8_t, kHeaderSize>;

// A request as the server reads it: the first 48 bytes of the datagram, and zeros where a
// short datagram ended early.
Packet RequestFromDatagram(std::span<const std::uint8_t> datagram);

std::uint8_t VersionOf(const Packet& packet);
std::uint8_t ModeOf(const Packet& packet);
void WriteTimestamp(Packet& packet, std::size_t at, NtpTime time);

// What this server says about itself in every reply.
struct ServerStatus {
    std::uint8_t leap = 0;
    std::uint8_t stratum = 2;
};

// The answer a real server gives to `request`, received at `receiveTime` and sent at
// `transmitTime`.
Packet BuildReply(const Packet& request, const ServerStatus& status, NtpTime receiveTime,
                  NtpTime transmitTime);

}  // namespace ntp_responder
