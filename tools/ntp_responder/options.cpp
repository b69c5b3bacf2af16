#include "options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace ntp_responder {

namespace {

constexpr std::uint32_t kMaxHoldMs = 600'000;
constexpr double kMaxLifetimeSeconds = 1'000'000;
// Keeps the offset in 2^-32 s units inside a signed 64-bit number.
constexpr double kMaxOffsetSeconds = 2147483647.0;

const char kUsage[] =
    R"(Usage: ntp_responder [OPTION]...
A loopback SNTP server for testing SNTP clients. It answers every UDP datagram
of 1 byte or more as a server would (a short request reads as zero-padded to 48
bytes) and never reads or writes anything but its own sockets and --port-file.
It only reads the system clock; it never sets it.

Options (each also as --name=VALUE):
  --listen ADDR      numeric IPv4 or IPv6 address to serve on (default
                     127.0.0.1; "::1" binds with IPV6_V6ONLY)
  --port N           UDP port, 0-65535 (default 123; 0 lets the system pick)
  --port-file PATH   once every socket is bound, write the bound port in
                     decimal and "\n" to PATH.tmp, then rename it to PATH
  --stratum N        stratum, 0-255 (default 2); reference id "LOCL" at
                     stratum 1, 127.127.1.1 otherwise
  --leap N           leap indicator, 0-3 (default 0)
  --hold-ms N        wait N ms, 0-600000, between reading the receive time and
                     reading the transmit time and sending (default 0)
  --offset SECONDS   serve CLOCK_REALTIME plus SECONDS (decimal, may be
                     negative, |SECONDS| < 2^31; default 0)
  --fixed-time UTC   serve a stopped clock instead: YYYY-MM-DDTHH:MM:SS[.mmm]Z
                     (not with --offset). The receive timestamp is that instant
                     exactly, the transmit timestamp that instant plus the
                     hold. Seconds count from 1900-01-01T00:00:00Z modulo 2^32.
                     1 to 3 digits after the point are a decimal fraction of a
                     second (".5" is 500 ms); for M milliseconds the 32-bit
                     fraction is round(M / 1000 * 2^32), computed exactly as
                     floor((M * 2^32 + 500) / 1000) (no M gives a tie);
                     e.g. ".045" gives 193273528 (0x0B851EB8)
  --lifetime SECONDS exit with status 0 after SECONDS (decimal, > 0, default
                     60), so a forgotten responder never lingers
  --count N          exit with status 0 once N requests have been dealt with
                     (default unlimited); requests after the Nth are not read
  --quiet            no log; otherwise one line per request on stderr
  --fault NAME       misbehave in one way (at most one --fault):
      silent            read requests, never answer
      empty             answer with a 0-byte datagram
      length=N          the reply cut or zero-padded to N bytes, 0-1024
      oversized         the reply zero-padded to 200 bytes
      wrong-originate   originate timestamp with its lowest bit flipped
      clock-originate   originate timestamp this machine's clock at the
                        request's arrival, to the millisecond (fraction
                        (M * (2^32 - 1) + 500) / 1000), not the request's own
      zero-transmit     transmit timestamp all zero
      mode=N            mode bits set to N, 0-7
      version=N         version bits set to N, 0-7, instead of the request's
      garbage           48 bytes from a fixed-seed generator: the Nth reply of
                        every run is the same; its mode is never 4
      delay-ms=N        the reply, stamped as usual, leaves N ms (0-600000)
                        later, as on a slow path: the client sees a round trip
                        N ms longer than the server's hold
      flood=N           first N decoy replies (N 0-1000) from a second socket
                        on the listen address and an ephemeral port: 48 bytes,
                        correct originate, receive and transmit timestamps one
                        hour (3600 s) late; then the true reply from the
                        listening socket
      other-address=ADDR  the true reply comes from a second socket bound to
                        ADDR (same family as --listen) on the listening port,
                        or an ephemeral port if that cannot be bound; the
                        listening socket sends nothing
  -h, --help         show this text and exit

The reply: LI | VN (the request's) | mode 4, stratum, poll (the request's),
precision -20, root delay 2^-8 s, root dispersion 2^-7 s, reference id,
reference timestamp = receive timestamp - 1 s, originate = the request's
transmit timestamp bit for bit, receive and transmit timestamps.

Exit status: 0 after --lifetime, --count, SIGTERM or SIGINT; 1 when serving
fails (a socket cannot be bound, the port file cannot be written); 2 for a bad
command line.
)";

template <typename Number>
Number ParseInteger(std::string_view option, std::string_view text, Number min, Number max) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < min ||
        value > max) {
        throw UsageError(std::string(option) + " needs a whole number from " + std::to_string(min) +
                         " to " + std::to_string(max) + ", not '" + std::string(text) + "'");
    }
    return value;
}

double ParseDecimal(std::string_view option, std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        throw UsageError(std::string(option) + " needs a decimal number, not '" +
                         std::string(text) + "'");
    }
    return value;
}

SocketAddress ParseAddress(std::string_view option, std::string_view text) {
    const auto address = SocketAddress::Parse(text, 0);
    if (!address) {
        throw UsageError(std::string(option) + " needs a numeric IPv4 or IPv6 address, not '" +
                         std::string(text) + "'");
    }
    return *address;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
    Options options;
    std::string listen = "127.0.0.1";
    std::uint16_t port = 123;
    std::optional<double> offsetSeconds;
    bool faultGiven = false;

    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::string_view name = argument;
        std::optional<std::string_view> inlineValue;
        if (argument.starts_with("--")) {
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                inlineValue = argument.substr(equals + 1);
            }
        }
        const auto value = [&]() -> std::string_view {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= argc) {
                throw UsageError(std::string(name) + " needs a value");
            }
            return argv[++i];
        };
        const auto noValue = [&] {
            if (inlineValue) {
                throw UsageError(std::string(name) + " takes no value");
            }
        };

        if (name == "-h" || name == "--help") {
            noValue();
            options.help = true;
        } else if (name == "--quiet") {
            noValue();
            options.quiet = true;
        } else if (name == "--listen") {
            listen = value();
        } else if (name == "--port") {
            port = ParseInteger<std::uint16_t>(name, value(), 0, 65535);
        } else if (name == "--port-file") {
            options.portFile = value();
            if (options.portFile.empty()) {
                throw UsageError("--port-file needs a path");
            }
        } else if (name == "--stratum") {
            options.stratum = ParseInteger<std::uint8_t>(name, value(), 0, 255);
        } else if (name == "--leap") {
            options.leap = ParseInteger<std::uint8_t>(name, value(), 0, 3);
        } else if (name == "--hold-ms") {
            options.holdMs = ParseInteger<std::uint32_t>(name, value(), 0, kMaxHoldMs);
        } else if (name == "--lifetime") {
            options.lifetimeSeconds = ParseDecimal(name, value());
            if (options.lifetimeSeconds <= 0 || options.lifetimeSeconds > kMaxLifetimeSeconds) {
                throw UsageError("--lifetime needs SECONDS above 0 and at most 1000000");
            }
        } else if (name == "--count") {
            options.count = ParseInteger<std::uint64_t>(name, value(), 1,
                                                        std::numeric_limits<std::uint64_t>::max());
        } else if (name == "--offset") {
            offsetSeconds = ParseDecimal(name, value());
            if (std::fabs(*offsetSeconds) > kMaxOffsetSeconds) {
                throw UsageError("--offset needs |SECONDS| below 2^31");
            }
        } else if (name == "--fixed-time") {
            const std::string_view text = value();
            options.fixedTime = ParseUtcInstant(text);
            if (!options.fixedTime) {
                throw UsageError("--fixed-time needs UTC as YYYY-MM-DDTHH:MM:SS[.mmm]Z, not '" +
                                 std::string(text) + "'");
            }
        } else if (name == "--fault") {
            if (faultGiven) {
                throw UsageError("only one --fault per run");
            }
            faultGiven = true;
            try {
                options.fault = ParseFault(value());
            } catch (const std::invalid_argument& error) {
                throw UsageError(error.what());
            }
        } else if (!argument.starts_with("-")) {
            throw UsageError("unexpected argument '" + std::string(argument) + "'");
        } else {
            throw UsageError("unknown option '" + std::string(argument) + "'");
        }
    }

    if (options.help) {
        return options;
    }
    if (offsetSeconds && options.fixedTime) {
        throw UsageError("--offset and --fixed-time cannot be used together");
    }
    if (offsetSeconds) {
        options.offsetUnits = SecondsToUnits(*offsetSeconds);
    }
    options.listen = ParseAddress("--listen", listen);
    options.listen.SetPort(port);
    if (options.fault.kind == FaultKind::kOtherAddress) {
        options.otherAddress = ParseAddress("--fault other-address", options.fault.address);
        if (options.otherAddress->Family() != options.listen.Family()) {
            throw UsageError("--fault other-address needs the family of --listen");
        }
    }
    return options;
}

const char* UsageText() {
    return kUsage;
}

}  // namespace ntp_responder
