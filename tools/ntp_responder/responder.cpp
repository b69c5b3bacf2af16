#include "ntp_responder/responder.h"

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

Responder::Responder(const Options& chosen)
    : options(chosen),
      clock(chosen.offsetUnits, chosen.fixedTime, chosen.ownClock),
      status{chosen.leap, chosen.stratum},
      shaper(chosen.fault),
      listening(chosen.listen),
      port(listening.LocalAddress().Port()) {
    if (options.fault.kind == FaultKind::Flood) {
        SocketAddress decoyAddress = options.listen;
        decoyAddress.SetPort(0);
        floodSocket.emplace(decoyAddress);
    }
    if (options.fault.kind == FaultKind::OtherAddress) {
        // From the listening port on another address when it can, so that only the
        // address gives the reply away; an ephemeral port when that port is taken there
        // (the same address, or a wildcard listener).
        SocketAddress other = *options.otherAddress;
        other.SetPort(port);
        try {
            otherSocket.emplace(other);
        } catch (const std::system_error&) {
            other.SetPort(0);
            otherSocket.emplace(other);
        }
    }
}

void Responder::Run(TerminationSignals& signals) {
    const auto lifetime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.lifetimeSeconds));
    const Clock::time_point end = Clock::now() + lifetime;

    std::string serving =
        "serving on " + listening.LocalAddress().ToString() + ", fault " + FaultName(options.fault);
    if (otherSocket) {
        serving += ", replies from " + otherSocket->LocalAddress().ToString();
    }
    if (floodSocket) {
        serving += ", decoys from " + floodSocket->LocalAddress().ToString();
    }
    Log(serving);

    for (;;) {
        ComposeDue();
        SendDue();
        if (Clock::now() >= end) {
            Log("stopping: lifetime over");
            return;
        }
        Clock::time_point wake = end;
        if (!holding.empty()) {
            wake = std::min(wake, holding.front().dueAt);
        }
        if (!delayed.empty()) {
            wake = std::min(wake, delayed.front().dueAt);
        }

        std::array<pollfd, 2> watched{{
            {signals.Handle(), POLLIN, 0},
            {listening.Handle(), POLLIN, 0},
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

void Responder::ReadRequests() {
    std::array<std::uint8_t, kReceiveBufferSize> buffer{};
    for (int reads = 0; reads < kMaxReadsPerWake; ++reads) {
        const auto datagram = listening.Receive(buffer);
        if (!datagram) {
            return;
        }
        // Stamped at once: the time a datagram waits in this loop is the server's time,
        // which the client is entitled to see between receive and transmit, not before.
        const NtpTime receiveTime = clock.ReceiveTime();
        const Clock::time_point arrived = Clock::now();
        if (datagram->length == 0) {
            Log(datagram->peer.ToString() + " 0-byte datagram: ignored");
            continue;
        }
        const std::size_t kept = std::min(datagram->length, buffer.size());
        Queued queued{datagram->peer,
                      datagram->length,
                      RequestFromDatagram(std::span(buffer).first(kept)),
                      receiveTime,
                      arrived + std::chrono::milliseconds(options.holdMs),
                      0,
                      {}};
        if (options.fault.kind == FaultKind::Silent) {
            LogRequest(queued, "fault silent: not answered");
            continue;
        }
        holding.push_back(std::move(queued));
    }
}

void Responder::ComposeDue() {
    while (!holding.empty() && holding.front().dueAt <= Clock::now()) {
        Queued queued = std::move(holding.front());
        holding.pop_front();
        queued.transmitTime = clock.TransmitTime(queued.receiveTime, options.holdMs);
        queued.reply = shaper.Shape(
            BuildReply(queued.request, status, queued.receiveTime, queued.transmitTime));
        if (options.fault.kind == FaultKind::DelayMs) {
            // The stamps stay as read: the delay is on the way back, as a slow network's,
            // so the client measures it as round-trip delay and not as server hold.
            queued.dueAt = Clock::now() + std::chrono::milliseconds(options.fault.number);
            delayed.push_back(std::move(queued));
        } else {
            Deliver(queued);
        }
    }
}

void Responder::SendDue() {
    while (!delayed.empty() && delayed.front().dueAt <= Clock::now()) {
        Deliver(delayed.front());
        delayed.pop_front();
    }
}

void Responder::Deliver(const Queued& queued) {
    const std::string fault =
        options.fault.kind == FaultKind::None ? "" : "fault " + FaultName(options.fault) + ": ";

    if (floodSocket) {
        // Decoys are well-formed answers to this very request, so only the port they come
        // from gives them away; their times are an hour late to show any that got through.
        const Packet decoy = BuildReply(queued.request, status, queued.receiveTime + kDecoyShift,
                                        queued.transmitTime + kDecoyShift);
        int decoyError = 0;
        for (std::uint32_t i = 0; i < options.fault.number && decoyError == 0; ++i) {
            decoyError = floodSocket->SendTo(queued.peer, decoy);
        }
        const std::string decoys = decoyError != 0
                                       ? std::string("a decoy failed: ") + std::strerror(decoyError)
                                       : std::to_string(options.fault.number) + " decoys from " +
                                             floodSocket->LocalAddress().ToString();
        const int error = listening.SendTo(queued.peer, queued.reply);
        LogRequest(queued,
                   fault + decoys + ", then " + SendOutcome(error, queued.reply.size(), ""));
        return;
    }

    UdpSocket& from = otherSocket ? *otherSocket : listening;
    const int error = from.SendTo(queued.peer, queued.reply);
    LogRequest(queued,
               fault + SendOutcome(error, queued.reply.size(),
                                   otherSocket ? otherSocket->LocalAddress().ToString() : ""));
}

void Responder::LogRequest(const Queued& queued, const std::string& outcome) const {
    Log(queued.peer.ToString() + " " + std::to_string(queued.length) + "-byte request, version " +
        std::to_string(VersionOf(queued.request)) + " mode " +
        std::to_string(ModeOf(queued.request)) + ": " + outcome);
}

void Responder::Log(const std::string& line) const {
    if (!options.quiet) {
        std::fprintf(stderr, "ntp_responder: %s\n", line.c_str());
    }
}

}  // namespace ntp_responder
