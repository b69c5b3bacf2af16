#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "packet.h"

namespace ntp_responder {

// One way of misbehaving per run, so that a client test that fails names the one fault it
// met. Some damage the reply's bytes (ReplyShaper below); the others change when, whether
// or from where it is sent, and the serving loop carries them out.
enum class FaultKind {
    kNone,
    kSilent,          // reads requests, never answers
    kEmpty,           // a datagram of 0 bytes
    kLength,          // the reply cut or zero-padded to `number` bytes
    kOversized,       // the reply zero-padded to 200 bytes
    kWrongOriginate,  // the originate timestamp's lowest bit flipped
    kClockOriginate,  // the originate timestamp this machine's clock, not the request's
    kZeroTransmit,    // the transmit timestamp all zero
    kMode,            // the mode bits set to `number`
    kVersion,         // the version bits set to `number` instead of the request's
    kGarbage,         // 48 bytes of a fixed-seed generator
    kDelayMs,         // the reply held back `number` ms on its way, as a slow path would
    kFlood,           // `number` decoy replies from another port before the real one
    kOtherAddress,    // the reply comes from another socket bound to `address`
};

struct Fault {
    FaultKind kind = FaultKind::kNone;
    std::uint32_t number = 0;
    std::string address;
};

inline constexpr std::size_t kMaxLengthFault = 1024;
inline constexpr std::size_t kOversizedLength = 200;
inline constexpr std::uint32_t kMaxDelayMs = 600'000;
inline constexpr std::uint32_t kMaxFloodCount = 1000;
// Decoys carry the true times plus this much, so a client fooled by one reports a time an
// hour off, which no test can mistake for jitter.
inline constexpr NtpTime kDecoyShift = NtpTime{3600} << 32;

// The fault named by `text` ("silent", "length=20", ...). Throws std::invalid_argument
// with a message for the user when the name or its value is not one we know.
Fault ParseFault(std::string_view text);

// "length=20", as it was given; "none" for kNone.
std::string FaultName(const Fault& fault);

// Turns the real reply into the bytes that the fault sends instead.
class ReplyShaper {
  public:
    explicit ReplyShaper(Fault fault) : fault_(std::move(fault)) {}

    std::vector<std::uint8_t> Shape(const Packet& reply);

  private:
    Packet NextGarbage();

    Fault fault_;
    // The same seed on every run, so a test that meets garbage meets the same garbage
    // again when it is run once more.
    std::uint64_t garbageState_ = 0x7E57'5EED'0000'0001ULL;
};

}  // namespace ntp_responder
