#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "ntp_responder/faults.h"
#include "ntp_responder/ntp_time.h"
#include "ntp_responder/udp.h"

namespace ntp_responder {

struct Options {
    SocketAddress listen;  // the port already in it
    std::string portFile;
    std::uint8_t stratum = 2;
    std::uint8_t leap = 0;
    std::uint32_t holdMs = 0;
    double lifetimeSeconds = 60;
    bool quiet = false;
    std::int64_t offsetUnits = 0;  // 2^-32 s
    std::optional<NtpTime> fixedTime;
    bool ownClock = false;
    Fault fault;
    std::optional<SocketAddress> otherAddress;  // for --fault other-address=ADDR
    bool help = false;
};

// A command line we cannot run; main prints it and exits with status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError naming the option at fault.
Options ParseOptions(int argc, char** argv);

std::string UsageText();

}  // namespace ntp_responder
