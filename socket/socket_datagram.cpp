#include <string>

#include "socket/resolution.h"
#include "socket/socket.h"

int CWSocket::ReceiveFrom(void* buffer, int length, sockaddr* address, int* addressLength,
                          int flags) {
    return CheckResult(
        platform::ReceiveFromSocket(handle, buffer, length, flags, address, addressLength));
}

int CWSocket::SendTo(const void* data, int length, const sockaddr* address, int addressLength,
                     int flags) {
    return CheckResult(platform::SendToSocket(handle, data, length, flags, address, addressLength));
}

int CWSocket::SendToHost(const void* data, int length, std::uint32_t port, const char* host,
                         int flags) {
    const addrinfo hints{};
    const platform::AddressList remote =
        resolution::ResolveOrThrow(host, std::to_string(port).c_str(), hints);
    // The socket stays as it is between attempts: an entry of another family
    // than the socket's fails and the next one is tried.
    int sent = 0;
    resolution::TryEachEntry(remote, [&](const addrinfo& entry) {
        sent = SendTo(data, length, entry.ai_addr, static_cast<int>(entry.ai_addrlen), flags);
    });
    return sent;
}
