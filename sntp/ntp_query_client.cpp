#include "sntp/ntp_query_client.h"

#include <array>

#include "platform/error_numbers.h"
#include "sntp/ntp_packet.h"
#include "sntp/ntp_reply.h"
#include "socket/socket.h"

void CNtpQueryClient::Query(const char* host, NtpQueryResult& result, std::uint32_t port) {
    CWSocket socket;
    socket.bindAddress = bindAddress;
    // A connected datagram socket: the kernel hands us only datagrams from
    // the server's address and port.
    socket.ConnectToHost(host, port, SOCK_DGRAM, AF_UNSPEC, 0);

    // Kept to recognise the reply, which must echo it bit for bit.
    const CNtpTimestamp sent = CNtpTimestamp::Now();
    const ntp::Request request = ntp::BuildRequest(sent);
    socket.Send(request.data(), static_cast<int>(request.size()), 0);

    if (!socket.WaitReadable(timeoutMs)) {
        CWSocket::ThrowError(WSAETIMEDOUT);
    }
    // T4 is the moment the wait ended, before the datagram is read.
    result.destinationTime = CNtpTimestamp::Now();

    std::array<std::uint8_t, ntp::kMaxReplySize> reply{};
    const int received = socket.Receive(reply.data(), static_cast<int>(reply.size()), 0);
    const auto datagram =
        std::span<const std::uint8_t>(reply).first(static_cast<std::size_t>(received));
    if (const auto refusal = ntp::DecodeReply(datagram, sent, result);
        refusal != ntp::ReplyRefusal::None) {
        CWSocket::ThrowError(ntp::ErrorNumberOf(refusal));
    }
    ComputeDelayAndOffset(result);
}
