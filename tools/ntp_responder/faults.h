#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ntp_responder/packet.h"

namespace ntp_responder {

// One way of misbehaving per run, so that a client test that fails names the one fault it
// met. Some damage the reply's bytes (ReplyShaper below); the others change when, whether
// or from where it is sent, and the serving loop carries them out.
enum class FaultKind {
    None,
    Silent,
    Empty,
    Length,
    Oversized,
    WrongOriginate,
    ClockOriginate,
    ZeroTransmit,
    Mode,
    Version,
    Garbage,
    DelayMs,
    Flood,
    OtherAddress,
};

struct Fault {
    FaultKind kind = FaultKind::None;
    std::uint32_t number = 0;  // the N of "length=N", "flood=N", ...
    std::string address;       // the ADDR of "other-address=ADDR"
};

inline constexpr std::size_t kOversizedLength = 200;
// Decoys carry the true times plus this much, so a client fooled by one reports a time an
// hour off, which no test can mistake for jitter.
inline constexpr NtpTime kDecoyShift = NtpTime{3600} << 32;

// The fault named by `text` ("silent", "length=20", ...). Throws std::invalid_argument
// with a message for the user when the name or its value is not one we know.
Fault ParseFault(std::string_view text);

// "length=20", as it was given; "none" when there is no fault.
std::string FaultName(const Fault& fault);

// One line per fault for the usage text: its name, its value and what it does.
std::string FaultHelp();

// Turns the real reply into the bytes that the fault sends instead.
class ReplyShaper {
  public:
    explicit ReplyShaper(Fault chosen) : fault(std::move(chosen)) {}

    std::vector<std::uint8_t> Shape(const Packet& reply);

  private:
    Packet NextGarbage();

    Fault fault;
    // The same seed on every run, so a test that meets garbage meets the same garbage
    // again when it is run once more.
    std::uint64_t garbageState = 0x7E57'5EED'0000'0001ULL;
};

}  // namespace ntp_responder
