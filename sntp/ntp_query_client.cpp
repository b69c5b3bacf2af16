#include "sntp/ntp_query_client.h"

#include <array>
#include <chrono>

#include "platform/monotonic_clock.h"
#include "platform/random_source.h"
#include "platform/system_headers.h"
#include "sntp/ntp_packet.h"
#include "sntp/ntp_reply.h"
#include "socket/socket.h"

namespace {

// The request's transmit timestamp, which the reply must echo. Our clock
// there would let an off-path sender who knows this machine's time to some
// milliseconds forge the echo with a few thousand guesses (and would tell
// every observer our clock); 64 random bits leave it the whole 2^64 to
// guess. Zero is what a server's own unset originate field reads as.
CNtpTimestamp RequestCookie() {
    std::array<std::uint8_t, 8> bytes{};
    std::uint64_t cookie = 0;
    while (cookie == 0) {
        if (const int failure = platform::FillRandom(bytes)) {
            CWSocket::ThrowError(failure);  // never the clock in its place
        }
        for (const std::uint8_t byte : bytes) {
            cookie = (cookie << 8) | byte;
        }
    }
    return CNtpTimestamp(cookie);
}

}  // namespace

void CNtpQueryClient::Query(const char* host, NtpQueryResult& result, std::uint32_t port) {
    CWSocket socket;
    socket.bindAddress = bindAddress;
    // A connected datagram socket: the kernel hands us only datagrams from
    // the server's address and port.
    socket.ConnectToHost(host, port, SOCK_DGRAM, AF_UNSPEC, 0);

    const CNtpTimestamp cookie = RequestCookie();
    const ntp::Request request = ntp::BuildRequest(cookie);
    // The deadline takes in both readings of our clock: it starts before T1
    // is read, and its last look comes after T4 is read. A stop of the
    // process next to either reading (a signal lands on the next interrupt,
    // not only in a system call) then counts against the deadline as a stop
    // in the wait does; outside it, the stop would go wholly into the delay
    // and half into the offset, however long it was.
    const auto deadline = platform::MonotonicNow() + std::chrono::milliseconds(timeoutMs);
    // T1 is ours alone: the server never sees it.
    const CNtpTimestamp sent = CNtpTimestamp::Now();
    socket.Send(request.data(), static_cast<int>(request.size()), 0);

    // A reply first seen after the deadline is no reply, however it came to
    // be late: a process stopped in the wait would otherwise take T4 at the
    // continue and report the whole stop as delay, and step the clock by
    // half of it.
    const auto left = deadline - platform::MonotonicNow();
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(left);
    if (waitMs.count() <= 0 || !socket.WaitReadable(static_cast<std::uint32_t>(waitMs.count()))) {
        CWSocket::ThrowError(WSAETIMEDOUT);
    }
    // T4 is the moment the wait ended, before the datagram is read.
    const CNtpTimestamp arrived = CNtpTimestamp::Now();
    if (platform::MonotonicNow() >= deadline) {
        CWSocket::ThrowError(WSAETIMEDOUT);
    }
    result.destinationTime = arrived;

    std::array<std::uint8_t, ntp::kMaxReplySize> reply{};
    const int received = socket.Receive(reply.data(), static_cast<int>(reply.size()), 0);
    const auto datagram =
        std::span<const std::uint8_t>(reply).first(static_cast<std::size_t>(received));
    if (const auto refusal = ntp::DecodeReply(datagram, cookie, result);
        refusal != ntp::ReplyRefusal::None) {
        CWSocket::ThrowError(ntp::ErrorNumberOf(refusal));
    }
    // The reply echoed the cookie; the time the request left is T1.
    result.originateTime = sent;
    ntp::ComputeDelayAndOffset(result);
}
