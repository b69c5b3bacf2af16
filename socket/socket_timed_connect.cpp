#include <string>

#include "socket/resolution.h"
#include "socket/socket.h"

void CWSocket::ConnectTimed(const sockaddr* address, int addressLength, std::uint32_t timeoutMs,
                            bool restoreBlocking) {
    // The platform runs the attempt non-blocking and bounds the wait itself.
    if (const int failure = platform::ConnectWithin(handle, address, addressLength, timeoutMs)) {
        ThrowError(failure);
    }
    if (restoreBlocking) {
        CheckResult(platform::SetSocketNonBlocking(handle, false));
    }
}

void CWSocket::ConnectToHostTimed(const char* host, std::uint32_t port, std::uint32_t timeoutMs,
                                  bool restoreBlocking, int socketType) {
    ConnectToHostTimed(host, std::to_string(port).c_str(), timeoutMs, restoreBlocking, socketType);
}

void CWSocket::ConnectToHostTimed(const char* host, const char* service, std::uint32_t timeoutMs,
                                  bool restoreBlocking, int socketType) {
    // No hints at all, so an address listed once per socket type is tried
    // once per listing, always with our socket type.
    const addrinfo hints{};
    const platform::AddressList remote = resolution::ResolveOrThrow(host, service, hints);
    resolution::TryEachEntry(remote, [&](const addrinfo& entry) {
        Close();
        // Protocol 0: the entry's protocol belongs to the socket type it was listed for.
        Open(socketType, 0, entry.ai_family);
        BindToLocalAddress(service);
        ConnectTimed(entry.ai_addr, static_cast<int>(entry.ai_addrlen), timeoutMs, restoreBlocking);
    });
}
