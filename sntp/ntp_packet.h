#pragma once

// The NTP packet as the client sends and reads it (RFC 5905, figure 8):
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
//  |          Key Identifier and Message Digest (optional)         |  48..67
//  +-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+
//
// Every field is big-endian; a timestamp is its seconds word, then its
// fraction word.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sntp/ntp_timestamp.h"

namespace ntp {

inline constexpr std::size_t kHeaderSize = 48;
// Room for the header and the optional authenticator; anything longer is not a reply.
inline constexpr std::size_t kMaxReplySize = 68;

inline constexpr std::size_t kModeByte = 0;
inline constexpr std::size_t kStratumByte = 1;
inline constexpr std::size_t kOriginateOffset = 24;
inline constexpr std::size_t kReceiveOffset = 32;
inline constexpr std::size_t kTransmitOffset = 40;

inline constexpr std::uint8_t kModeClient = 3;
inline constexpr std::uint8_t kModeServer = 4;
// Leap indicator 0, version 3, mode 3 (client).
inline constexpr std::uint8_t kClientRequestByte = (0 << 6) | (3 << 3) | kModeClient;

inline constexpr int kLeapNotSynchronized = 3;
inline constexpr int kStratumKissOfDeath = 0;
inline constexpr int kMaxStratum = 15;

using Request = std::array<std::uint8_t, kHeaderSize>;

// A request that carries `transmit` as its transmit timestamp, all else zero.
Request BuildRequest(CNtpTimestamp transmit);

CNtpTimestamp ReadTimestamp(std::span<const std::uint8_t, 8> bytes);
void WriteTimestamp(CNtpTimestamp timestamp, std::span<std::uint8_t, 8> bytes);

}  // namespace ntp
