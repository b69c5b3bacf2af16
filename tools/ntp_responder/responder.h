#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ntp_responder/faults.h"
#include "ntp_responder/options.h"
#include "ntp_responder/packet.h"
#include "ntp_responder/responder_clock.h"
#include "ntp_responder/termination.h"
#include "ntp_responder/udp.h"

namespace ntp_responder {

// The serving loop. Every wait, for a request, for a hold to end or for a delayed reply to
// fall due, is one poll that also watches for SIGTERM and the end of the lifetime, so the
// responder stops promptly whatever it is in the middle of.
class Responder {
  public:
    // Binds every socket the run needs; throws std::system_error when one cannot be bound.
    explicit Responder(const Options& options);

    std::uint16_t Port() const { return port; }

    // Returns when the lifetime is over or SIGTERM or SIGINT has arrived.
    void Run(TerminationSignals& signals);

  private:
    using Clock = std::chrono::steady_clock;

    // A request read and stamped: first waiting out the hold, then, composed and stamped
    // again, waiting for its moment to leave.
    struct Queued {
        SocketAddress peer;
        std::size_t length;
        Packet request;
        NtpTime receiveTime;
        Clock::time_point dueAt;
        NtpTime transmitTime = 0;
        std::vector<std::uint8_t> reply;
    };

    void ReadRequests();
    void ComposeDue();
    void SendDue();
    void Deliver(const Queued& queued);
    void LogRequest(const Queued& queued, const std::string& outcome) const;
    void Log(const std::string& line) const;

    const Options& options;
    ResponderClock clock;
    ServerStatus status;
    ReplyShaper shaper;
    UdpSocket listening;
    std::uint16_t port;
    std::optional<UdpSocket> floodSocket;
    std::optional<UdpSocket> otherSocket;
    std::deque<Queued> holding;
    std::deque<Queued> delayed;
};

}  // namespace ntp_responder
