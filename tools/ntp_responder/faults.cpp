#include "faults.h"

#include <time.h>

#include <charconv>
#include <stdexcept>
#include <string>

namespace ntp_responder {

namespace {

std::uint32_t ParseFaultNumber(std::string_view name, std::string_view value, std::uint32_t max) {
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
        number > max) {
        throw std::invalid_argument("--fault " + std::string(name) + "=N needs N from 0 to " +
                                    std::to_string(max) + ", not '" + std::string(value) + "'");
    }
    return number;
}

// splitmix64: tiny, and good enough that no field it fills looks meant.
std::uint64_t SplitMix64(std::uint64_t& state) {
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
    return whole | ((milliseconds * 0xFFFF'FFFFULL + 500) / 1000);
}

}  // namespace

Fault ParseFault(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : text.substr(equals + 1);
    const bool hasValue = equals != std::string_view::npos;

    struct Plain {
        std::string_view name;
        FaultKind kind;
    };
    constexpr Plain kPlain[] = {
        {"silent", FaultKind::kSilent},
        {"empty", FaultKind::kEmpty},
        {"oversized", FaultKind::kOversized},
        {"wrong-originate", FaultKind::kWrongOriginate},
        {"clock-originate", FaultKind::kClockOriginate},
        {"zero-transmit", FaultKind::kZeroTransmit},
        {"garbage", FaultKind::kGarbage},
    };
    for (const Plain& plain : kPlain) {
        if (name == plain.name) {
            if (hasValue) {
                throw std::invalid_argument("--fault " + std::string(name) + " takes no value");
            }
            return Fault{plain.kind, 0, {}};
        }
    }

    struct Numbered {
        std::string_view name;
        FaultKind kind;
        std::uint32_t max;
    };
    constexpr Numbered kNumbered[] = {
        {"length", FaultKind::kLength, kMaxLengthFault},
        {"mode", FaultKind::kMode, 7},
        {"version", FaultKind::kVersion, 7},
        {"delay-ms", FaultKind::kDelayMs, kMaxDelayMs},
        {"flood", FaultKind::kFlood, kMaxFloodCount},
    };
    for (const Numbered& numbered : kNumbered) {
        if (name == numbered.name) {
            return Fault{numbered.kind, ParseFaultNumber(name, value, numbered.max), {}};
        }
    }

    if (name == "other-address") {
        if (value.empty()) {
            throw std::invalid_argument("--fault other-address=ADDR needs a numeric address");
        }
        return Fault{FaultKind::kOtherAddress, 0, std::string(value)};
    }
    throw std::invalid_argument("unknown fault '" + std::string(text) + "' (see --help)");
}

std::string FaultName(const Fault& fault) {
    switch (fault.kind) {
        case FaultKind::kNone:
            return "none";
        case FaultKind::kSilent:
            return "silent";
        case FaultKind::kEmpty:
            return "empty";
        case FaultKind::kLength:
            return "length=" + std::to_string(fault.number);
        case FaultKind::kOversized:
            return "oversized";
        case FaultKind::kWrongOriginate:
            return "wrong-originate";
        case FaultKind::kClockOriginate:
            return "clock-originate";
        case FaultKind::kZeroTransmit:
            return "zero-transmit";
        case FaultKind::kMode:
            return "mode=" + std::to_string(fault.number);
        case FaultKind::kVersion:
            return "version=" + std::to_string(fault.number);
        case FaultKind::kGarbage:
            return "garbage";
        case FaultKind::kDelayMs:
            return "delay-ms=" + std::to_string(fault.number);
        case FaultKind::kFlood:
            return "flood=" + std::to_string(fault.number);
        case FaultKind::kOtherAddress:
            return "other-address=" + fault.address;
    }
    return "unknown";
}

std::vector<std::uint8_t> ReplyShaper::Shape(const Packet& reply) {
    Packet shaped = reply;
    switch (fault_.kind) {
        case FaultKind::kEmpty:
            return {};
        case FaultKind::kLength: {
            std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
            bytes.resize(fault_.number, 0);
            return bytes;
        }
        case FaultKind::kOversized: {
            std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
            bytes.resize(kOversizedLength, 0);
            return bytes;
        }
        case FaultKind::kWrongOriginate:
            shaped[kOriginTimeAt + 7] ^= 0x01;
            break;
        case FaultKind::kClockOriginate:
            WriteTimestamp(shaped, kOriginTimeAt, ClockToTheMillisecond());
            break;
        case FaultKind::kZeroTransmit:
            WriteTimestamp(shaped, kTransmitTimeAt, 0);
            break;
        case FaultKind::kMode:
            shaped[kLeapVersionModeAt] =
                static_cast<std::uint8_t>((shaped[kLeapVersionModeAt] & 0xF8) | fault_.number);
            break;
        case FaultKind::kVersion:
            shaped[kLeapVersionModeAt] =
                static_cast<std::uint8_t>((shaped[kLeapVersionModeAt] & 0xC7) | fault_.number << 3);
            break;
        case FaultKind::kGarbage:
            shaped = NextGarbage();
            break;
        default:
            break;
    }
    return {shaped.begin(), shaped.end()};
}

Packet ReplyShaper::NextGarbage() {
    Packet garbage{};
    for (std::size_t i = 0; i < garbage.size(); i += 8) {
        const std::uint64_t word = SplitMix64(garbageState_);
        for (std::size_t j = 0; j < 8; ++j) {
            garbage[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    // Random bytes say "server" one time in eight; garbage must never pass for an answer
    // by its mode, whatever else a client checks first.
    if (ModeOf(garbage) == kModeServer) {
        garbage[kLeapVersionModeAt] ^= 0x01;
    }
    return garbage;
}

}  // namespace ntp_responder
