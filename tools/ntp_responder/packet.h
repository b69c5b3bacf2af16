#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ntp_time.h"

namespace ntp_responder {

// The 48-byte NTP header, all fields big-endian (RFC 5905, figure 8):
//
//    0                   1                   2                   3
//    0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |LI | VN  |Mode |    Stratum    |     Poll      |   Precision   |   0
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                          Root Delay                           |   4
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                       Root Dispersion                         |   8
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                          Reference ID                         |  12
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                     Reference Timestamp (64)                  |  16
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                      Origin Timestamp (64)                    |  24
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                      Receive Timestamp (64)                   |  32
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//   |                      Transmit Timestamp (64)                  |  40
//   +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
inline constexpr std::size_t kPacketSize = 48;

inline constexpr std::size_t kLeapVersionModeAt = 0;
inline constexpr std::size_t kStratumAt = 1;
inline constexpr std::size_t kPollAt = 2;
inline constexpr std::size_t kPrecisionAt = 3;
inline constexpr std::size_t kRootDelayAt = 4;
inline constexpr std::size_t kRootDispersionAt = 8;
inline constexpr std::size_t kReferenceIdAt = 12;
inline constexpr std::size_t kReferenceTimeAt = 16;
inline constexpr std::size_t kOriginTimeAt = 24;
inline constexpr std::size_t kReceiveTimeAt = 32;
inline constexpr std::size_t kTransmitTimeAt = 40;

inline constexpr std::uint8_t kModeServer = 4;

using Packet = std::array<std::uint8_t, kPacketSize>;

// A request as the server reads it: the first 48 bytes of the datagram, and zeros where a
// short datagram ended early.
Packet RequestFromDatagram(std::span<const std::uint8_t> datagram);

std::uint8_t VersionOf(const Packet& packet);
std::uint8_t ModeOf(const Packet& packet);
NtpTime ReadTimestamp(const Packet& packet, std::size_t at);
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
