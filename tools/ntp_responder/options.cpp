/*
 * Turns the command line into an Options that main can act on, or throws UsageError with a message
 * for the user. ParseOptions walks argv once, checking each value as it meets it through the small
 * parsers above it, and settles whatever depends on several options only after the loop, so
 * options may come in any order. The usage text is kept in two pieces so that the list of faults
 * can be set between them.
 */
#include "ntp_responder/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace ntp_responder {

namespace {

constexpr std::uint32_t kMaxHoldMs = 600'000;
// About 11.5 days. Responder::Run converts the lifetime to the steady clock's ticks, and 10^6 s is
// only 10^15 ns, far inside 64 bits.
constexpr double kMaxLifetimeSeconds = 1'000'000;
// Keeps the offset in 2^-32 s units inside a signed 64-bit number.
constexpr double kMaxOffsetSeconds = 2147483647.0;

// The limits and defaults here are written by hand; they repeat the constants above, the ranges
// passed in ParseOptions and the initial values in Options, so a change to one needs the other.
const char kUsage[] =
    R"(Usage: ntp_responder [OPTION]...
A loopback SNTP server for the client's tests. It answers every UDP datagram of
1 byte or more as a server would (a short request reads as zero-padded to 48
bytes). It only reads the system clock, never sets it, and touches nothing but
its own sockets and --port-file.

Options (each also as --name=VALUE):
  --listen ADDR      numeric IPv4 or IPv6 address to serve on (default
                     127.0.0.1; an IPv6 address binds with IPV6_V6ONLY)
  --port N           UDP port, 0-65535 (default 123; 0: the system picks)
  --port-file PATH   once every socket is bound, write the port and "\n" to
                     PATH.tmp, then rename it to PATH
  --stratum N        stratum, 0-255 (default 2)
  --leap N           leap indicator, 0-3 (default 0)
  --hold-ms N        hold each request N ms, 0-600000, between the receive and
                     the transmit timestamp (default 0)
  --offset SECONDS   serve the system clock plus SECONDS (decimal, may be
                     negative, |SECONDS| < 2^31; default 0)
  --fixed-time UTC   serve a stopped clock, YYYY-MM-DDTHH:MM:SS[.mmm]Z (not
                     with --offset): the receive timestamp is that instant, the
                     transmit timestamp that instant plus the hold; M ms give
                     the fraction round(M / 1000 * 2^32)
  --own-clock        keep a clock of its own, as a remote server does: the system
                     clock plus --offset when it starts, run on by CLOCK_BOOTTIME,
                     so that a step of the system clock does not move it (not
                     with --fixed-time)
  --lifetime SECONDS exit with status 0 after SECONDS (decimal, > 0, default
                     60), so a forgotten responder never lingers
  --quiet            no log; otherwise one line per request on stderr
  --fault NAME       misbehave in one way (at most one --fault):
)";

const char kUsageEnd[] =
    R"(  -h, --help         show this text and exit

The reply: --leap, the request's version, mode 4, --stratum, the request's poll,
precision -20, root delay 2^-8 s, root dispersion 2^-7 s, reference id "LOCL"
at stratum 1 and 127.127.1.1 above, reference timestamp 1 s before the receive
timestamp, and as originate timestamp the request's transmit timestamp, bit for
bit.

Exit status: 0 after --lifetime, SIGTERM or SIGINT; 1 when serving fails (a
socket cannot be bound, the port file cannot be written); 2 for a bad command
line.
)";

// Number sets the first limit and min and max the second: for a std::uint8_t, "256" already fails
// in from_chars as out of range, while "4" for --leap parses and is then refused by max.
template <typename Number>
Number ParseInteger(std::string_view option, std::string_view text, Number min, Number max) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so "12x" is
    // caught only by comparing end with the end of the text. It skips no spaces and takes no plus
    // sign, so " 5" and "+5" fail too.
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
    // from_chars also reads "inf" and "nan". NaN must stop here, because it compares false with
    // everything and would slip through the callers' range checks.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        throw UsageError(std::string(option) + " needs a decimal number, not '" +
                         std::string(text) + "'");
    }
    return value;
}

SocketAddress ParseAddress(std::string_view option, std::string_view text) {
    // Port 0 is a placeholder: ParseOptions sets the listening port afterwards, and Responder
    // picks the port for the other address.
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
    // Kept apart from options.offsetUnits to remember that the option was given: even "--offset 0"
    // conflicts with --fixed-time.
    std::optional<double> offsetSeconds;
    bool faultGiven = false;

    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::string_view name = argument;
        std::optional<std::string_view> inlineValue;
        if (argument.starts_with("--")) {
            // Splits at the first '=' only, so "--fault=length=20" gives the name "--fault" and
            // the value "length=20". Single-dash arguments are never split, so "-h=1" ends as an
            // unknown option.
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                inlineValue = argument.substr(equals + 1);
            }
        }
        // Without an inline value this takes the next argument and moves i past it, so a branch
        // must call it exactly once. The next argument is taken whatever it looks like, which is
        // what lets "--offset -1.5" work. An empty inline value, as in "--port-file=", counts as
        // given.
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
            // Parsing goes on, so a bad argument after --help is still an error.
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
        } else if (name == "--own-clock") {
            noValue();
            options.ownClock = true;
        } else if (name == "--fault") {
            // Other options may be repeated and the last one wins; a second --fault is refused
            // even if it names the same fault.
            if (faultGiven) {
                throw UsageError("only one --fault per run");
            }
            faultGiven = true;
            // main catches only UsageError around ParseOptions, so ParseFault's
            // std::invalid_argument has to be translated. The UsageError that value() may throw is
            // not an invalid_argument and passes through unchanged.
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

    // Help wins over the conflicts checked below. The listening address is not filled in on this
    // path, so the caller must look at help first, as main does.
    if (options.help) {
        return options;
    }
    if (offsetSeconds && options.fixedTime) {
        throw UsageError("--offset and --fixed-time cannot be used together");
    }
    if (options.ownClock && options.fixedTime) {
        throw UsageError("--own-clock and --fixed-time cannot be used together");
    }
    if (offsetSeconds) {
        // For example, -1.5 s becomes -6442450944 units of 2^-32 s.
        options.offsetUnits = SecondsToUnits(*offsetSeconds);
    }
    // Done after the loop so that --listen and --port combine in either order, and so that the
    // default address takes the same path as a given one.
    options.listen = ParseAddress("--listen", listen);
    options.listen.SetPort(port);
    if (options.fault.kind == FaultKind::OtherAddress) {
        options.otherAddress = ParseAddress("--fault other-address", options.fault.address);
        // Replies go to peers that reached the listening socket, so the socket they are sent from
        // must be of the same family.
        if (options.otherAddress->Family() != options.listen.Family()) {
            throw UsageError("--fault other-address needs the family of --listen");
        }
    }
    return options;
}

std::string UsageText() {
    // kUsage ends in a newline and kUsageEnd opens with the -h line, so the fault lines fall
    // inside the option list.
    return kUsage + FaultHelp() + kUsageEnd;
}

}  // namespace ntp_responder
