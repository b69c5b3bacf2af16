#include "responder.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace ntp_responder {

namespace {

// Room for any request a client could mean; longer ones are still answered from their
// first 48 bytes, and their true length is logged.
constexpr std::size_t kReceiveBufferSize = 2048;
// A client that floods us must not hold back the replies that are already due.
constexpr int kMaxReadsPerWake = 64;

ResponderClock ClockFor(const Options& options) {
    return options.fixedTime ? ResponderClock::Fixed(*options.fixedTime)
                             : ResponderClock::Real(options.offsetUnits);
}

// The other-address fault answers from the listening port on another address when it can,
// so that only the address gives the reply away; an ephemeral port is the fallback when
// that port is taken there (the same address, or a wildcard listener).
UdpSocket BindOtherAddress(SocketAddress address, std::uint16_t port) {
    address.SetPort(port);
    try {
        return UdpSocket(address);
    } catch (const std::system_error&) {
        address.SetPort(0);
        return UdpSocket(address);
    }
}

timespec TimeoutUntil(std::chrono::steady_clock::time_point wake) {
    const auto left = std::max(wake - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return timeout;
}

std::string SendOutcome(int error, std::size_t bytes, const std::string& from) {
    if (error != 0) {
        return "sending " + std::to_string(bytes) + " bytes failed: " + std::strerror(error);
    }
    return "sent " + std::to_string(bytes) + " bytes" + (from.empty() ? "" : " from " + from);
}

}  // namespace

Responder::Responder(const Options& options)
    : options_(options),
      clock_(ClockFor(options)),
      status_{options.leap, options.stratum},
      shaper_(options.fault),
      listening_(options.listen),
      port_(listening_.LocalAddress().Port()) {
    if (options.fault.kind == FaultKind::kFlood) {
        SocketAddress decoyAddress = options.listen;
        decoyAddress.SetPort(0);
        floodSocket_.emplace(decoyAddress);
    }
    if (options.fault.kind == FaultKind::kOtherAddress) {
        otherSocket_.emplace(BindOtherAddress(*options.otherAddress, port_));
    }
}

void Responder::Run(TerminationSignals& signals) {
    const auto lifetime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options_.lifetimeSeconds));
    const Clock::time_point end = Clock::now() + lifetime;

    {
        std::string line = "serving on " + listening_.LocalAddress().ToString() + ", fault " +
                           FaultName(options_.fault);
        if (otherSocket_) {
            line += ", replies from " + otherSocket_->LocalAddress().ToString();
        }
        if (floodSocket_) {
            line += ", decoys from " + floodSocket_->LocalAddress().ToString();
        }
        Log(line);
    }

    for (;;) {
        ComposeDue();
        SendDue();
        if (!Accepting() && holding_.empty() && delayed_.empty()) {
            Log("stopping: " + std::to_string(accepted_) + " requests dealt with");
            return;
        }
        Clock::time_point wake = end;
        if (!holding_.empty()) {
            wake = std::min(wake, holding_.front().replyAt);
        }
        if (!delayed_.empty()) {
            wake = std::min(wake, delayed_.front().sendAt);
        }
        if (Clock::now() >= end) {
            Log("stopping: lifetime over");
            return;
        }

        std::array<pollfd, 2> watched{{
            {signals.Handle(), POLLIN, 0},
            {listening_.Handle(), static_cast<short>(Accepting() ? POLLIN : 0), 0},
        }};
        const timespec timeout = TimeoutUntil(wake);
        if (ppoll(watched.data(), watched.size(), &timeout, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "ppoll");
        }
        if (watched[0].revents != 0) {
            if (const int signal = signals.Take(); signal != 0) {
                Log(std::string("stopping: SIG") + sigabbrev_np(signal));
                return;
            }
        }
        if (watched[1].revents != 0) {
            ReadRequests();
        }
    }
}

bool Responder::Accepting() const {
    return !options_.count || accepted_ < *options_.count;
}

void Responder::ReadRequests() {
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    for (int reads = 0; reads < kMaxReadsPerWake && Accepting(); ++reads) {
        const auto datagram = listening_.Receive(buffer);
        if (!datagram) {
            return;
        }
        // Stamped at once: the time a datagram waits in this loop is the server's time,
        // which the client is entitled to see between receive and transmit, not before.
        const NtpTime receiveTime = clock_.ReceiveTime();
        const Clock::time_point arrived = Clock::now();
        if (datagram->length == 0) {
            Log(datagram->peer.ToString() + " 0-byte datagram: ignored");
            continue;
        }
        ++accepted_;
        const std::size_t kept = std::min(datagram->length, buffer.size());
        const Packet request = RequestFromDatagram(std::span(buffer).first(kept));
        if (options_.fault.kind == FaultKind::kSilent) {
            LogRequest(datagram->peer, datagram->length, request, "fault silent: not answered");
            continue;
        }
        holding_.push_back(Held{datagram->peer, datagram->length, request, receiveTime,
                                arrived + std::chrono::milliseconds(options_.holdMs)});
    }
}

void Responder::ComposeDue() {
    while (!holding_.empty() && holding_.front().replyAt <= Clock::now()) {
        const Held held = holding_.front();
        holding_.pop_front();
        const NtpTime transmitTime = clock_.TransmitTime(held.receiveTime, options_.holdMs);
        const Packet reply = BuildReply(held.request, status_, held.receiveTime, transmitTime);
        Outgoing outgoing{held.peer,    held.length,          held.request, held.receiveTime,
                          transmitTime, shaper_.Shape(reply), Clock::now()};
        if (options_.fault.kind == FaultKind::kDelayMs) {
            // The stamps stay as read: the delay is on the way back, as a slow network's,
            // so the client measures it as round-trip delay and not as server hold.
            outgoing.sendAt += std::chrono::milliseconds(options_.fault.number);
            delayed_.push_back(std::move(outgoing));
        } else {
            Deliver(outgoing);
        }
    }
}

void Responder::SendDue() {
    while (!delayed_.empty() && delayed_.front().sendAt <= Clock::now()) {
        Deliver(delayed_.front());
        delayed_.pop_front();
    }
}

void Responder::Deliver(const Outgoing& outgoing) {
    const std::string fault =
        options_.fault.kind == FaultKind::kNone ? "" : "fault " + FaultName(options_.fault) + ": ";

    if (floodSocket_) {
        // Decoys are well-formed answers to this very request, so only the port they come
        // from gives them away; their times are an hour late to show any that got through.
        const Packet decoy =
            BuildReply(outgoing.request, status_, outgoing.receiveTime + kDecoyShift,
                       outgoing.transmitTime + kDecoyShift);
        int decoyError = 0;
        for (std::uint32_t i = 0; i < options_.fault.number && decoyError == 0; ++i) {
            decoyError = floodSocket_->SendTo(outgoing.peer, decoy);
        }
        const std::string decoys = decoyError != 0
                                       ? std::string("a decoy failed: ") + std::strerror(decoyError)
                                       : std::to_string(options_.fault.number) + " decoys from " +
                                             floodSocket_->LocalAddress().ToString();
        const int error = listening_.SendTo(outgoing.peer, outgoing.bytes);
        LogRequest(outgoing.peer, outgoing.length, outgoing.request,
                   fault + decoys + ", then " + SendOutcome(error, outgoing.bytes.size(), ""));
        return;
    }

    UdpSocket& from = otherSocket_ ? *otherSocket_ : listening_;
    const int error = from.SendTo(outgoing.peer, outgoing.bytes);
    LogRequest(outgoing.peer, outgoing.length, outgoing.request,
               fault + SendOutcome(error, outgoing.bytes.size(),
                                   otherSocket_ ? otherSocket_->LocalAddress().ToString() : ""));
}

void Responder::LogRequest(const SocketAddress& peer, std::size_t length, const Packet& request,
                           const std::string& outcome) const {
    Log(peer.ToString() + " " + std::to_string(length) + "-byte request, version " +
        std::to_string(VersionOf(request)) + " mode " + std::to_string(ModeOf(request)) + ": " +
        outcome);
}

void Responder::Log(const std::string& line) const {
    if (!options_.quiet) {
        std::fprintf(stderr, "ntp_responder: %s\n", line.c_str());
    }
}

}  // namespace ntp_responder
