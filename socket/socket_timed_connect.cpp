#include <string>

#include "platform/error_numbers.h"
#include "socket/resolution.h"
#include "socket/socket.h"

void CWSocket::ConnectTimed(const sockaddr* address, int addressLength, std::uint32_t timeoutMs,
                            bool restoreBlocking) {
    // Non-blocking, so that connect returns at once and the wait is ours to bound.
    CheckResult(platform::SetSocketNonBlocking(handle, true));
    if (platform::ConnectSocket(handle, address, addressLength) == SOCKET_ERROR) {
        const int started = WSAGetLastError();
        if (started != WSAEWOULDBLOCK) {
            ThrowError(started);
        }
        // The socket turns writable when the attempt has completed, made or failed.
        const int completed =
            timeoutMs == INFINITE
                ? platform::WaitForSocketWithoutLimit(handle, platform::Readiness::Writable)
                : platform::WaitForSocket(handle, platform::Readiness::Writable, timeoutMs);
        if (completed != 1) {
            ThrowError(WSAETIMEDOUT);  // a failed wait, too, is a connection not made in time
        }
        int outcome = 0;
        CheckResult(platform::TakeSocketError(handle, outcome));
        if (outcome != 0) {
            ThrowError(outcome);  // refused, unreachable: the attempt's own reason
        }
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
