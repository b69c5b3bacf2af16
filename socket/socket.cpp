/*
 * Owns one socket handle and runs the socket calls on it, passing their results through shared
 * checks. The handle is either INVALID_SOCKET or a socket that this object must close, which
 * Close, Attach and Detach keep true. Connecting by host resolves the name first, then tries the
 * entries in turn until one attempt returns without throwing.
 */
#include "socket/socket.h"

#include <string>

#include "socket/resolution.h"

CWSocket::~CWSocket() {
    Close();
}

void CWSocket::ThrowError(int code) {
    ThrowSocketError(code);
}

void CWSocket::Open(int socketType, int protocol, int family) {
    // A socket the object still holds would otherwise be lost, open, for good.
    Close();
    handle = CheckHandle(platform::OpenSocket(family, socketType, protocol));
}

void CWSocket::Open(bool datagram, bool ipv6) {
    Open(datagram ? SOCK_DGRAM : SOCK_STREAM, 0, ipv6 ? AF_INET6 : AF_INET);
}

void CWSocket::Close() noexcept {
    if (handle != INVALID_SOCKET) {
        platform::CloseSocket(handle);
        // Marks the handle as gone, so a second Close, or the destructor after it, does nothing.
        handle = INVALID_SOCKET;
    }
}

// Takes over ownership of the handle. The socket held before is closed first, so the one passed in
// must not be the one already held.
void CWSocket::Attach(SOCKET socketHandle) noexcept {
    Close();
    handle = socketHandle;
}

// Ownership passes to the caller: the destructor then finds INVALID_SOCKET and closes nothing.
SOCKET CWSocket::Detach() noexcept {
    const SOCKET detached = handle;
    handle = INVALID_SOCKET;
    return detached;
}

void CWSocket::Bind(const sockaddr* address, int addressLength) {
    CheckResult(platform::BindSocket(handle, address, addressLength));
}

void CWSocket::Connect(const sockaddr* address, int addressLength) {
    CheckResult(platform::ConnectSocket(handle, address, addressLength));
}

int CWSocket::Send(const void* data, int length, int flags) {
    return CheckResult(platform::SendOnSocket(handle, data, length, flags));
}

int CWSocket::Receive(void* buffer, int length, int flags) {
    return CheckResult(platform::ReceiveOnSocket(handle, buffer, length, flags));
}

bool CWSocket::WaitReadable(std::uint32_t timeoutMs) {
    const int ready = platform::WaitForSocket(handle, platform::Readiness::Readable, timeoutMs);
    // A count of zero means that the time ran out with nothing to read, and gives false.
    return CheckResult(ready) != 0;
}

bool CWSocket::WaitWritable(std::uint32_t timeoutMs) {
    const int ready = platform::WaitForSocket(handle, platform::Readiness::Writable, timeoutMs);
    return CheckResult(ready) != 0;
}

void CWSocket::BindToLocalAddress(const char* service) {
    if (bindAddress.empty()) {
        return;
    }
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_UNSPEC;
    const platform::AddressList local =
        resolution::ResolveOrThrow(bindAddress.c_str(), service, hints);
    // Only the first entry: the local end is one address, whatever its family.
    Bind(local->ai_addr, static_cast<int>(local->ai_addrlen));
}

void CWSocket::ConnectToHost(const char* host, std::uint32_t port, int socketType, int family,
                             int protocol) {
    // The port travels as decimal text, 123 as "123"; the temporary string lives until the call
    // returns.
    ConnectToHost(host, std::to_string(port).c_str(), socketType, family, protocol);
}

void CWSocket::ConnectToHost(const char* host, const char* service, int socketType, int family,
                             int protocol) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = socketType;
    hints.ai_protocol = protocol;
    const platform::AddressList remote = resolution::ResolveOrThrow(host, service, hints);
    resolution::TryEachEntry(remote, [&](const addrinfo& entry) {
        Close();
        // The entry's own family, not the requested one: AF_UNSPEC can yield IPv4 and IPv6 entries
        // in one list, and each needs a matching socket. After a failed last attempt its socket
        // stays held until Close or the destructor.
        Open(socketType, entry.ai_protocol, entry.ai_family);
        // The local end takes the remote service too, when bindAddress is set.
        BindToLocalAddress(service);
        Connect(entry.ai_addr, static_cast<int>(entry.ai_addrlen));
    });
}

// Needs a socket that is already open: unlike ConnectToHost, this neither opens nor binds one, and
// tries the same handle on each entry.
void CWSocket::ConnectByName(const char* host, const char* service) {
    // Every family and socket type: an entry that does not fit the socket
    // fails and is passed over like any other.
    const addrinfo hints{};
    const platform::AddressList remote = resolution::ResolveOrThrow(host, service, hints);
    resolution::TryEachEntry(remote, [&](const addrinfo& entry) {
        Connect(entry.ai_addr, static_cast<int>(entry.ai_addrlen));
    });
}
