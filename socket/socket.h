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

    // Connects the open socket, giving up after `timeoutMs` (INFINITE: no
    // limit). The socket turns non-blocking for the attempt and becomes
    // blocking again only when the connection was made and `restoreBlocking`
    // is set.
    void ConnectTimed(const sockaddr* address, int addressLength, std::uint32_t timeoutMs,
                      bool restoreBlocking);
    // As ConnectToHost, each resolved address with a fresh socket and a time-out
    // of its own; every family and socket type the resolver lists is tried.
    void ConnectToHostTimed(const char* host, std::uint32_t port, std::uint32_t timeoutMs,
                            bool restoreBlocking, int socketType);
    void ConnectToHostTimed(const char* host, const char* service, std::uint32_t timeoutMs,
                            bool restoreBlocking, int socketType);

    // Tries each address that `host` and `service` resolve to on the socket as
    // it is: nothing is closed, reopened or bound between attempts.
    void ConnectByName(const char* host, const char* service);

    // An address record as host text, as getnameinfo renders it under
    // `nameFlags`; its port, in host order, through `portOut` when that is not
    // null. On failure neither the text nor the port is given.
    static std::string AddressTextOfLength(const sockaddr* address, int addressLength,
                                           int nameFlags, std::uint32_t* portOut);
    // Takes the record's length from its family (IPv4 or IPv6 only).
    static std::string AddressText(const sockaddr* address, int nameFlags, std::uint32_t* portOut);
    std::string PeerAddressText(std::uint32_t* portOut, int nameFlags) const;
    std::string LocalAddressText(std::uint32_t* portOut, int nameFlags) const;

    int ReceiveFrom(void* buffer, int length, sockaddr* address, int* addressLength, int flags);
    // The datagram is taken even when its sender cannot be put into text.
    int ReceiveFromText(void* buffer, int length, std::string& senderText, std::uint32_t* portOut,
                        int flags, int nameFlags);

    // Opens a socket bound to `port`: on bindAddress when it is set (whose
    // first resolved entry then decides the family), else on the wildcard
    // address of `family`.
    void OpenBound(std::uint32_t port, int socketType, int family);
    void Listen(int backlog);
    // `target` takes the accepted connection; a socket it held is closed first.
    void Accept(CWSocket& target, sockaddr* address, int* addressLength);

    int SendTo(const void* data, int length, const sockaddr* address, int addressLength, int flags);
    // Sends to the first resolved address that takes the datagram, so at most
    // one datagram leaves.
    int SendToHost(const void* data, int length, std::uint32_t port, const char* host, int flags);

    void SetOption(int optionName, const void* optionValue, int optionLength, int level);
    void GetOption(int optionName, void* optionValue, int* optionLength, int level);
    void IoControl(std::int32_t command, std::uint32_t* argument);
    void Shutdown(int how);

    // Local host name or numeric address to bind to before connecting; empty
    // means no local bind.
    std::string bindAddress;

  private:
    // Each wrapper passes its raw call's result through one of these, which
    // throws the thread's last socket error on failure, before any other call
    // can change it.
    static int CheckResult(int result) {
        if (result == SOCKET_ERROR) {
            ThrowError(0);
        }
        return result;
    }
    static SOCKET CheckHandle(SOCKET opened) {
        if (opened == INVALID_SOCKET) {
            ThrowError(0);
        }
        return opened;
    }

    SOCKET handle = INVALID_SOCKET;
};
