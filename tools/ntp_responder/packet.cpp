#include "ntp_responder/packet.h"

#include <algorithm>

namespace ntp_responder {

namespace {

// 2^-20 s, about a microsecond: what clock_gettime on a current Linux machine can tell.
constexpr std::int8_t kPrecisionLog2 = -20;
// Root delay and dispersion in the 16.16 short format: 2^-8 s and 2^-7 s, small enough that
// nobody mistakes this server for a distant one, and not zero, so a client that shows them
// can be seen to have read them.
constexpr std::uint32_t kRootDelay = 0x00000100;
constexpr std::uint32_t kRootDispersion = 0x00000200;
// A stratum 1 server names its reference clock in four ASCII letters; above that the id is
// the address of the server it follows, here the local clock driver's 127.127.1.1.
constexpr std::uint32_t kLocalClockName = 0x4C4F434C;  // "LOCL"
constexpr std::uint32_t kLocalClockAddress = 0x7F7F0101;
// The reference clock "was last set" this long before the request came in.
constexpr std::uint64_t kReferenceAge = std::uint64_t{1} << 32;  // 1 s

void WriteBigEndian32(Packet& packet, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        packet[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

}  // namespace

Packet RequestFromDatagram(std::span<const std::uint8_t> datagram) {
    Packet request{};
    std::copy_n(datagram.begin(), std::min(datagram.size(), kHeaderSize), request.begin());
    return request;
}

std::uint8_t VersionOf(const Packet& packet) {
    return static_cast<std::uint8_t>((packet[kModeByte] >> 3) & 0x7);
}

std::uint8_t ModeOf(const Packet& packet) {
    return static_cast<std::uint8_t>(packet[kModeByte] & 0x7);
}

void WriteTimestamp(Packet& packet, std::size_t at, NtpTime time) {
    WriteBigEndian32(packet, at, Seconds(time));
    WriteBigEndian32(packet, at + 4, Fraction(time));
}

Packet BuildReply(const Packet& request, const ServerStatus& status, NtpTime receiveTime,
                  NtpTime transmitTime) {
    Packet reply{};
    reply[kModeByte] =
        static_cast<std::uint8_t>((status.leap & 0x3) << 6 | VersionOf(request) << 3 | kModeServer);
    reply[kStratumByte] = status.stratum;
    reply[kPollByte] = request[kPollByte];
    reply[kPrecisionByte] = static_cast<std::uint8_t>(kPrecisionLog2);
    WriteBigEndian32(reply, kRootDelayOffset, kRootDelay);
    WriteBigEndian32(reply, kRootDispersionOffset, kRootDispersion);
    WriteBigEndian32(reply, kReferenceIdOffset,
                     status.stratum == 1 ? kLocalClockName : kLocalClockAddress);
    WriteTimestamp(reply, kReferenceOffset, receiveTime - kReferenceAge);
    // The client matches the answer to its request by this copy, so it is the request's
    // transmit field byte for byte, whatever it holds.
    std::copy_n(request.begin() + kTransmitOffset, 8, reply.begin() + kOriginateOffset);
    WriteTimestamp(reply, kReceiveOffset, receiveTime);
    WriteTimestamp(reply, kTransmitOffset, transmitTime);
    return reply;
}

}  // namespace ntp_responder
