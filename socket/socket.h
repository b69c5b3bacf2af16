#pragma once

#include <cstdint>
#include <string>

#include "platform/sockets.h"
#include "socket/socket_exception.h"

// Owns one socket and turns every failing socket call into a thrown
// CWSocketException. The object is never copied; a socket passes from one
// object to another only through Detach and Attach.
class CWSocket {
  public:
    CWSocket() = default;
    virtual ~CWSocket();
    CWSocket(const CWSocket&) = delete;
    CWSocket& operator=(const CWSocket&) = delete;

    // Throws a CWSocketException with `code`; 0 means the thread's last socket error.
    [[noreturn]] static void ThrowError(int code);

    void Open(int socketType, int protocol, int family);
    void Open(bool datagram, bool ipv6);
    void Close() noexcept;
    void Attach(SOCKET socketHandle) noexcept;
    SOCKET Detach() noexcept;
    bool IsOpen() const noexcept { return handle != INVALID_SOCKET; }
    SOCKET Handle() const noexcept { return handle; }

    void Bind(const sockaddr* address, int addressLength);
    void Connect(const sockaddr* address, int addressLength);
    int Send(const void* data, int length, int flags);
    int Receive(void* buffer, int length, int flags);

    // True when the socket became ready within `timeoutMs`; false when the time ran out.
    bool WaitReadable(std::uint32_t timeoutMs);
    bool WaitWritable(std::uint32_t timeoutMs);

    // Binds to the first address that bindAddress and `service` resolve to;
    // does nothing when bindAddress is empty.
    void BindToLocalAddress(const char* service);

    // Resolves `host` and connects to the first resolved address that can be
    // opened, bound and connected. When every address fails, throws the error
    // of the last attempt.
    void ConnectToHost(const char* host, std::uint32_t port, int socketType, int family,
                       int protocol);
    void ConnectToHost(const char* host, const char* service, int socketType, int family,
                       int protocol);

    // Local host name or numeric address to bind to before connecting; empty
    // means no local bind.
    std::string bindAddress;

  private:
    SOCKET handle = INVALID_SOCKET;
};
