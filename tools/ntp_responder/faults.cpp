/*
 * Turns the text of a --fault option into a Fault, prints it back, and applies the faults that
 * alter reply bytes. One table ties each name to its kind, value form and limit; parsing searches
 * it by name and naming searches it by kind. ReplyShaper then edits a copy of the finished reply
 * according to the kind, and passes the reply through untouched for kinds that concern timing or
 * sending. Its garbage generator keeps state between calls, so the bytes depend on how many
 * garbage replies came before.
 */
#include "ntp_responder/faults.h"

#include <time.h>

#include <charconv>
#include <stdexcept>

namespace ntp_responder {

namespace {

// What must follow the name: nothing, "=N" or "=ADDR". Parsing, naming and help each branch on it.
enum class FaultValue { None, Number, Address };

// max is inclusive and is read only for Number rows; the other rows carry 0. Shape relies on it to
// keep N inside the bit field it writes.
struct FaultRow {
    std::string_view name;
    FaultKind kind;
    FaultValue value;
    std::uint32_t max;  // for a number
    std::string_view help;
};

// The one list of faults: the parser, the log and the usage text all read it.
constexpr FaultRow kFaults[] = {
    {"silent", FaultKind::Silent, FaultValue::None, 0, "read requests, never answer"},
    {"empty", FaultKind::Empty, FaultValue::None, 0, "answer with a 0-byte datagram"},
    {"length", FaultKind::Length, FaultValue::Number, 1024,
     "the reply cut or zero-padded to N bytes"},
    {"oversized", FaultKind::Oversized, FaultValue::None, 0, "the reply zero-padded to 200 bytes"},
    {"wrong-originate", FaultKind::WrongOriginate, FaultValue::None, 0,
     "the originate timestamp's lowest bit flipped"},
    {"clock-originate", FaultKind::ClockOriginate, FaultValue::None, 0,
     "the originate timestamp this machine's clock, to the ms"},
    {"zero-transmit", FaultKind::ZeroTransmit, FaultValue::None, 0,
     "the transmit timestamp all zero"},
    {"mode", FaultKind::Mode, FaultValue::Number, 7, "the mode bits set to N"},
    {"version", FaultKind::Version, FaultValue::Number, 7,
     "the version bits set to N, not the request's"},
    {"garbage", FaultKind::Garbage, FaultValue::None, 0,
     "48 fixed-seed random bytes, same every run, never mode 4"},
    {"delay-ms", FaultKind::DelayMs, FaultValue::Number, 600'000,
     "the reply, stamped as usual, sent N ms later"},
    {"flood", FaultKind::Flood, FaultValue::Number, 1000,
     "N decoys from another port first, 1 h late"},
    {"other-address", FaultKind::OtherAddress, FaultValue::Address, 0,
     "the reply sent from ADDR (--listen's family), on the\n"
     "                       listening port if it can be bound, else an ephemeral one"},
};

// from_chars stops at the first character that is no digit, so the end check is what refuses
// "20x". A sign fails because the target is unsigned, and a value past 32 bits comes back as an
// error. For length, 1024 passes and 1025 throws.
std::uint32_t ParseFaultNumber(const FaultRow& row, std::string_view value) {
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
        number > row.max) {
        throw std::invalid_argument("--fault " + std::string(row.name) + "=N needs N from 0 to " +
                                    std::to_string(row.max) + ", not '" + std::string(value) + "'");
    }
    return number;
}

// splitmix64: tiny, and good enough that no field it fills looks meant.
std::uint64_t SplitMix64(std::uint64_t& state) {
    // The state advances through the reference, so successive calls give different words; the
    // arithmetic wraps modulo 2^64.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// What an off-path forger who knows the client's clock would echo to a client that
// stamps its request with that clock to the millisecond: CLOCK_REALTIME (never the
// served, offset clock) cut to whole milliseconds, the fraction on the scale of 2^32 - 1
// that such a client writes, (M * (2^32 - 1) + 500) / 1000.
NtpTime ClockToTheMillisecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
    const NtpTime whole = FromUnix(now.tv_sec, 0);
    // The fraction stays below 2^32, so the OR cannot disturb the seconds. At 999 ms it is
    // 4290672328, one less than MillisecondsToUnits gives on the 2^32 scale.
    return whole | ((milliseconds * 0xFFFF'FFFFULL + 500) / 1000);
}

}  // namespace

Fault ParseFault(std::string_view text) {
    // Splits at the first '=': "length=20" gives "length" and "20", and any later '=' stays in the
    // value. Without one, npos makes the name the whole text.
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? text.substr(equals + 1) : std::string_view{};
    for (const FaultRow& row : kFaults) {
        if (name != row.name) {
            continue;
        }
        switch (row.value) {
            case FaultValue::None:
                // Tests for the '=' itself, so "silent=" is refused although its value is empty.
                if (hasValue) {
                    throw std::invalid_argument("--fault " + std::string(name) + " takes no value");
                }
                return Fault{row.kind, 0, {}};
            case FaultValue::Number:
                // A bare "length" arrives here with an empty value, which ParseFaultNumber
                // rejects.
                return Fault{row.kind, ParseFaultNumber(row, value), {}};
            case FaultValue::Address:
                // Only emptiness is checked here; ParseOptions later parses the address and
                // compares its family with that of --listen.
                if (value.empty()) {
                    throw std::invalid_argument("--fault " + std::string(name) +
                                                "=ADDR needs a numeric address");
                }
                return Fault{row.kind, 0, std::string(value)};
        }
    }
    throw std::invalid_argument("unknown fault '" + std::string(text) + "' (see --help)");
}

std::string FaultName(const Fault& fault) {
    for (const FaultRow& row : kFaults) {
        if (row.kind == fault.kind) {
            switch (row.value) {
                case FaultValue::None:
                    return std::string(row.name);
                case FaultValue::Number:
                    return std::string(row.name) + "=" + std::to_string(fault.number);
                case FaultValue::Address:
                    return std::string(row.name) + "=" + fault.address;
            }
        }
    }
    // FaultKind::None has no row in the table, so the search ends here for it.
    return "none";
}

// Descriptions start at column 23: six spaces of indent plus a name padded to 17.
// "other-address=ADDR" has 18 characters, so its description moves to a new line indented by 23
// spaces, the same indent its own second line carries in the table.
std::string FaultHelp() {
    std::string help;
    for (const FaultRow& row : kFaults) {
        std::string name(row.name);
        std::string range;
        if (row.value == FaultValue::Number) {
            name += "=N";
            range = " (N 0-" + std::to_string(row.max) + ")";
        } else if (row.value == FaultValue::Address) {
            name += "=ADDR";
        }
        // A name too long for its column puts its text on the next line.
        name = name.size() < 17 ? name + std::string(17 - name.size(), ' ')
                                : name + "\n" + std::string(23, ' ');
        help += "      " + name + std::string(row.help) + range + "\n";
    }
    return help;
}

// Returns a vector because a fault may change the length, which a Packet cannot do. Only Garbage
// changes the shaper's state.
std::vector<std::uint8_t> ReplyShaper::Shape(const Packet& reply) {
    Packet shaped = reply;
    switch (fault.kind) {
        case FaultKind::Empty:
            return {};
        case FaultKind::Length:
        case FaultKind::Oversized: {
            std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
            // resize does both jobs: length=20 keeps the first 20 bytes, while a length beyond the
            // packet appends zeros.
            bytes.resize(fault.kind == FaultKind::Length ? fault.number : kOversizedLength, 0);
            return bytes;
        }
        case FaultKind::WrongOriginate:
            // The timestamp is eight bytes with the most significant first, so offset 7 holds its
            // lowest bit. The echo is then wrong by a single 2^-32 s unit, which only an exact
            // comparison notices.
            shaped[kOriginateOffset + 7] ^= 0x01;
            break;
        case FaultKind::ClockOriginate:
            WriteTimestamp(shaped, kOriginateOffset, ClockToTheMillisecond());
            break;
        case FaultKind::ZeroTransmit:
            WriteTimestamp(shaped, kTransmitOffset, 0);
            break;
        case FaultKind::Mode:
            // 0xF8 keeps leap and version and clears the three mode bits. With mode=5, 0x24
            // becomes 0x20 | 5 = 0x25.
            shaped[kModeByte] =
                static_cast<std::uint8_t>((shaped[kModeByte] & 0xF8) | fault.number);
            break;
        case FaultKind::Version:
            // 0xC7 keeps leap and mode and clears bits 3 to 5; the shift binds before the OR. With
            // version=3, 0x24 becomes 0x04 | 0x18 = 0x1C.
            shaped[kModeByte] =
                static_cast<std::uint8_t>((shaped[kModeByte] & 0xC7) | fault.number << 3);
            break;
        case FaultKind::Garbage:
            shaped = NextGarbage();
            break;
        default:
            break;
    }
    return {shaped.begin(), shaped.end()};
}

// Fills the packet from successive eight-byte words, lowest byte first, so the host's byte order
// does not matter. The inner loop has no bounds check of its own: the packet size must stay a
// multiple of 8. A second call continues the sequence instead of repeating the first packet.
Packet ReplyShaper::NextGarbage() {
    Packet garbage{};
    for (std::size_t i = 0; i < garbage.size(); i += 8) {
        const std::uint64_t word = SplitMix64(garbageState);
        for (std::size_t j = 0; j < 8; ++j) {
            garbage[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    // Random bytes say "server" one time in eight; garbage must never pass for an answer
    // by its mode, whatever else a client checks first.
    if (ModeOf(garbage) == kModeServer) {
        // Flipping the lowest bit turns mode 4 into 5 and leaves leap and version as generated.
        garbage[kModeByte] ^= 0x01;
    }
    return garbage;
}

}  // namespace ntp_responder
