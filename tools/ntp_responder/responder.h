#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "options.h"
#include "packet.h"
#include "responder_clock.h"
#include "termination.h"
#include "udp.h"

namespace ntp_responder {

// The serving loop. Every wait, for a request, for a hold to end or for a delayed reply to
// fall due, is one poll that also watches for SIGTERM and the end of the lifetime, so the
// responder stops promptly whatever it is in the middle of.
class Responder {
  public:
    // Binds every socket the run needs; throws std::system_error when one cannot be bound.
    explicit Responder(const Options& options);

    std::uint16_t Port() const { return port_; }

    // Returns when the lifetime is over, --count requests have been dealt with, or
    // SIGTERM or SIGINT has arrived.
    void Run(TerminationSignals& signals);

  private:
    using Clock = std::chrono::steady_clock;

    // A request read and stamped, waiting out the hold.
    struct Held {
        SocketAddress peer;
        std::size_t length;
        Packet request;
        NtpTime receiveTime;
        Clock::time_point replyAt;
    };

    // A reply composed and stamped, waiting for its moment to leave.
    struct Outgoing {
        SocketAddress peer;
        std::size_t length;
        Packet request;
        NtpTime receiveTime;
        NtpTime transmitTime;
        std::vector<std::uint8_t> bytes;
        Clock::time_point sendAt;
    };

    bool Accepting() const;
    void ReadRequests();
    void ComposeDue();
    void SendDue();
    void Deliver(const Outgoing& outgoing);
    void LogRequest(const SocketAddress& peer, std::size_t length, const Packet& request,
                    const std::string& outcome) const;
    void Log(const std::string& line) const;

    const Options& options_;
    ResponderClock clock_;
    ServerStatus status_;
    ReplyShaper shaper_;
    UdpSocket listening_;
    std::uint16_t port_;
    std::optional<UdpSocket> floodSocket_;
    std::optional<UdpSocket> otherSocket_;
    std::deque<Held> holding_;
    std::deque<Outgoing> delayed_;
    std::uint64_t accepted_ = 0;
};

}  // namespace ntp_responder
