#include "platform/sockets.h"

#include <algorithm>
#include <chrono>

#include "platform/monotonic_clock.h"
#include "platform/system_headers.h"

// Winsock's calls are the ones the rest of the program expects; this file
// only fits their argument types and adds the timed connect and the waits.
namespace {

// As platform/posix/fail_with.h's of the same name: the reason as the last
// socket error, and the socket calls' failure value.
int FailSocketCallWith(int errorNumber) {
    WSASetLastError(errorNumber);
    return SOCKET_ERROR;
}

bool IsKnownControl(std::int32_t command) {
    const auto request = static_cast<long>(command);
    return request == static_cast<long>(FIONBIO) || request == static_cast<long>(FIONREAD) ||
           request == static_cast<long>(SIOCATMARK);
}

// select's time-out record for `timeoutMs`: the whole 32-bit range fits its
// seconds, so no value turns into an unlimited wait.
timeval TimeoutRecord(std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    return timeval{static_cast<long>(seconds.count()),
                   static_cast<long>(std::chrono::microseconds(timeout - seconds).count())};
}

int SelectOne(SOCKET socketHandle, platform::Readiness readiness, timeval* timeout) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socketHandle, &set);
    const bool readable = readiness == platform::Readiness::Readable;
    // The first argument is ignored by Winsock.
    return select(0, readable ? &set : nullptr, readable ? nullptr : &set, nullptr, timeout);
}

// Closes the event object of a timed connect on every path.
class ConnectEvent {
  public:
    ConnectEvent() : event(WSACreateEvent()) {}
    ~ConnectEvent() {
        if (event != WSA_INVALID_EVENT) {
            WSACloseEvent(event);
        }
    }
    ConnectEvent(const ConnectEvent&) = delete;
    ConnectEvent& operator=(const ConnectEvent&) = delete;
    bool Made() const { return event != WSA_INVALID_EVENT; }
    WSAEVENT Get() const { return event; }

  private:
    WSAEVENT event;
};

// Once the event is made: the attempt's outcome, the event association still
// standing. Each failure's number is read right after its call.
int ConnectOnEvent(SOCKET socketHandle, WSAEVENT event, const sockaddr* address, int addressLength,
                   std::uint32_t timeoutMs) {
    // The socket turns non-blocking here.
    if (WSAEventSelect(socketHandle, event, FD_CONNECT) == SOCKET_ERROR) {
        return WSAGetLastError();
    }
    if (connect(socketHandle, address, addressLength) == 0) {
        return 0;
    }
    if (const int started = WSAGetLastError(); started != WSAEWOULDBLOCK) {
        return started;
    }
    // INFINITE is the wait without limit, as the system defines it.
    if (WaitForSingleObject(event, timeoutMs) != WAIT_OBJECT_0) {
        return WSAETIMEDOUT;  // a failed wait, too, is a connection not made in time
    }
    WSANETWORKEVENTS events{};
    if (WSAEnumNetworkEvents(socketHandle, event, &events) == SOCKET_ERROR) {
        return WSAGetLastError();
    }
    return events.iErrorCode[FD_CONNECT_BIT];
}

}  // namespace

namespace platform {

int WSAGetLastError() {
    return ::WSAGetLastError();
}

void WSASetLastError(int errorNumber) {
    ::WSASetLastError(errorNumber);
}

void AddressListDeleter::operator()(addrinfo* list) const noexcept {
    freeaddrinfo(list);
}

int ResolveAddress(const char* host, const char* service, const addrinfo& hints,
                   AddressList& list) {
    addrinfo* raw = nullptr;
    // Winsock's resolver results are Winsock numbers already.
    if (const int result = getaddrinfo(host, service, &hints, &raw)) {
        return result;
    }
    list.reset(raw);
    return 0;
}

SOCKET OpenSocket(int family, int socketType, int protocol) {
    return socket(family, socketType, protocol);
}

int CloseSocket(SOCKET socketHandle) {
    return closesocket(socketHandle);
}

int BindSocket(SOCKET socketHandle, const sockaddr* address, int addressLength) {
    return bind(socketHandle, address, addressLength);
}

int ConnectSocket(SOCKET socketHandle, const sockaddr* address, int addressLength) {
    return connect(socketHandle, address, addressLength);
}

int ListenOnSocket(SOCKET socketHandle, int backlog) {
    return listen(socketHandle, backlog);
}

int ShutdownSocket(SOCKET socketHandle, int how) {
    return shutdown(socketHandle, how);
}

SOCKET AcceptOnSocket(SOCKET socketHandle, sockaddr* address, int* addressLength) {
    return accept(socketHandle, address, addressLength);
}

int PeerAddressOf(SOCKET socketHandle, sockaddr* address, int* addressLength) {
    return getpeername(socketHandle, address, addressLength);
}

int LocalAddressOf(SOCKET socketHandle, sockaddr* address, int* addressLength) {
    return getsockname(socketHandle, address, addressLength);
}

// Windows raises no signal for a peer that has closed.
int SendOnSocket(SOCKET socketHandle, const void* data, int length, int flags) {
    return send(socketHandle, static_cast<const char*>(data), length, flags);
}

int SendToSocket(SOCKET socketHandle, const void* data, int length, int flags,
                 const sockaddr* address, int addressLength) {
    return sendto(socketHandle, static_cast<const char*>(data), length, flags, address,
                  addressLength);
}

// Winsock fails a datagram longer than the buffer with WSAEMSGSIZE itself.
int ReceiveOnSocket(SOCKET socketHandle, void* buffer, int length, int flags) {
    return recv(socketHandle, static_cast<char*>(buffer), length, flags);
}

int ReceiveFromSocket(SOCKET socketHandle, void* buffer, int length, int flags, sockaddr* address,
                      int* addressLength) {
    return recvfrom(socketHandle, static_cast<char*>(buffer), length, flags, address,
                    addressLength);
}

int AddressToName(const sockaddr* address, int addressLength, char* host, std::uint32_t hostSize,
                  int flags) {
    const int result =
        getnameinfo(address, addressLength, host, static_cast<DWORD>(hostSize), nullptr, 0, flags);
    // Windows leaves the reason as the last socket error too; Wine returns
    // it alone. So it is set here, to what Windows would leave.
    if (result != 0) {
        WSASetLastError(result);
    }
    return result;
}

int SetSocketOption(SOCKET socketHandle, int level, int optionName, const void* optionValue,
                    int optionLength) {
    return setsockopt(socketHandle, level, optionName, static_cast<const char*>(optionValue),
                      optionLength);
}

int GetSocketOption(SOCKET socketHandle, int level, int optionName, void* optionValue,
                    int* optionLength) {
    return getsockopt(socketHandle, level, optionName, static_cast<char*>(optionValue),
                      optionLength);
}

int IoControlSocket(SOCKET socketHandle, std::int32_t command, std::uint32_t* argument) {
    // The same three commands as on every system; each reads and writes a u_long.
    if (!IsKnownControl(command)) {
        return FailSocketCallWith(WSAEINVAL);
    }
    if (argument == nullptr) {
        return FailSocketCallWith(WSAEFAULT);
    }
    u_long value = *argument;
    if (ioctlsocket(socketHandle, static_cast<long>(command), &value) == SOCKET_ERROR) {
        return SOCKET_ERROR;
    }
    *argument = static_cast<std::uint32_t>(value);
    return 0;
}

int SetSocketNonBlocking(SOCKET socketHandle, bool nonBlocking) {
    u_long value = nonBlocking ? 1 : 0;
    // FIONBIO is an unsigned bit pattern that the call takes as a long.
    return ioctlsocket(socketHandle, static_cast<long>(FIONBIO), &value);
}

int ConnectWithin(SOCKET socketHandle, const sockaddr* address, int addressLength,
                  std::uint32_t timeoutMs) {
    const ConnectEvent event;
    if (!event.Made()) {
        return WSAGetLastError();
    }
    const int outcome =
        ConnectOnEvent(socketHandle, event.Get(), address, addressLength, timeoutMs);
    // The socket stays non-blocking; the event closes as `event` ends. Both
    // results are of no interest, and the outcome is already read.
    WSAEventSelect(socketHandle, event.Get(), 0);
    return outcome;
}

int WaitForSocket(SOCKET socketHandle, Readiness readiness, std::uint32_t timeoutMs) {
    // The deadline is on the clock that the query's own deadline is on, which
    // goes on through a sleep of the machine; select's own time-out does not
    // count the sleep, so the wait is made in turns of at most a second, and
    // after each the deadline decides. That clock moves in ticks of up to
    // 16 ms, so a reading may run up to a tick ahead of the time that has
    // passed; a tick more keeps the wait from ever being cut short.
    constexpr auto kTick = std::chrono::milliseconds(16);
    constexpr auto kLongestTurn = std::chrono::milliseconds(1000);
    const auto deadline = MonotonicNow() + std::chrono::milliseconds(timeoutMs) + kTick;
    auto left = std::chrono::milliseconds(timeoutMs);
    for (;;) {
        timeval timeout = TimeoutRecord(std::min(left, kLongestTurn));
        const int ready = SelectOne(socketHandle, readiness, &timeout);
        if (ready != 0) {
            return ready > 0 ? 1 : SOCKET_ERROR;
        }
        if (timeoutMs == 0) {
            return 0;  // a look, not a wait
        }
        // select may end a little before its time; wait again for what is
        // left, in whole milliseconds rounded up.
        const auto remaining = deadline - MonotonicNow();
        if (remaining <= std::chrono::nanoseconds::zero()) {
            return 0;
        }
        left = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    }
}

int WaitForSocketWithoutLimit(SOCKET socketHandle, Readiness readiness) {
    const int ready = SelectOne(socketHandle, readiness, nullptr);
    return ready > 0 ? 1 : SOCKET_ERROR;
}

}  // namespace platform
