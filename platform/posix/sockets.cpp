#include "platform/sockets.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/last_error.h"
#include "platform/monotonic_clock.h"
#include "platform/posix/error_table.h"
#include "platform/posix/fail_with.h"
#include "platform/system_headers.h"

namespace platform {
namespace {

// Linux says EBADF for -1 as for any descriptor that is not open; Winsock says
// WSAENOTSOCK for INVALID_SOCKET, the handle of an object that holds no
// socket, and so does this layer.
int NoSocketErrno(SOCKET socketHandle) {
    return socketHandle == INVALID_SOCKET ? ENOTSOCK : EBADF;
}

// As FailSocketCall, after a call on `socketHandle`.
int FailOnSocket(SOCKET socketHandle) {
    return FailSocketCallWith(errno == EBADF ? NoSocketErrno(socketHandle) : errno);
}

// Linux fails a send with EPIPE both on a stream that the peer has closed and
// reset (Winsock: WSAECONNRESET) and on a socket whose sending side was shut
// down here (Winsock: WSAESHUTDOWN); only a reset leaves a stream closed.
int FailToSend(SOCKET socketHandle) {
    if (errno != EPIPE) {
        return FailOnSocket(socketHandle);
    }
    tcp_info state{};
    socklen_t length = sizeof state;
    const bool reset = getsockopt(socketHandle, IPPROTO_TCP, TCP_INFO, &state, &length) == 0 &&
                       state.tcpi_state == TCP_CLOSE;
    return FailSocketCallWith(reset ? ECONNRESET : ESHUTDOWN);
}

// An address record that a call hands back, with the caller's in/out length.
// Linux reports the full size of the address even when it had to cut it to
// the room given; the caller is told the size written, so that it never reads
// past its own record.
class AddressOut {
  public:
    AddressOut(sockaddr* record, int* length) : address(record), callerLength(length) {}

    // A record needs a length that can say its room; no record needs nothing.
    bool Usable() const {
        return address == nullptr || (callerLength != nullptr && *callerLength >= 0);
    }
    sockaddr* Record() const { return address; }
    socklen_t Room() const {
        return address != nullptr ? static_cast<socklen_t>(*callerLength) : 0;
    }
    void ReportWritten(socklen_t reported) const {
        if (address != nullptr) {
            *callerLength = static_cast<int>(std::min(Room(), reported));
        }
    }

  private:
    sockaddr* address;
    int* callerLength;
};

// getpeername and getsockname, which differ only in the end they ask about.
template <typename Query>
int AskAddress(Query query, SOCKET socketHandle, sockaddr* address, int* addressLength) {
    const AddressOut out(address, addressLength);
    if (address == nullptr || !out.Usable()) {
        return FailSocketCallWith(EFAULT);
    }
    socklen_t length = out.Room();
    if (query(socketHandle, address, &length) != 0) {
        return FailOnSocket(socketHandle);
    }
    out.ReportWritten(length);
    return 0;
}

// Winsock names IPv4 and IPv6 records only, each at its full length at least.
// glibc names other families too, an AF_UNIX record of two bytes among them,
// and a caller that then reads the port, the two bytes after the family,
// reads past such a record. So what Winsock refuses is refused here, before
// the call, as glibc refuses a short IPv4 or IPv6 record: with EAI_FAMILY.
bool NamedOnWindows(const sockaddr* address, int addressLength) {
    if (address == nullptr || addressLength < static_cast<int>(sizeof address->sa_family)) {
        return false;
    }
    switch (address->sa_family) {
        case AF_INET:
            return addressLength >= static_cast<int>(sizeof(sockaddr_in));
        case AF_INET6:
            return addressLength >= static_cast<int>(sizeof(sockaddr_in6));
        default:
            return false;
    }
}

// getnameinfo reports its failure in its result alone; Winsock's leaves it
// as the thread's last socket error too, and so does this layer.
int FailNameCall(int result) {
    const int number = MapResolverResult(result, errno);
    WSASetLastError(number);
    return number;
}

pollfd PollEntry(SOCKET socketHandle, Readiness readiness) {
    return pollfd{socketHandle,
                  static_cast<short>(readiness == Readiness::Readable ? POLLIN : POLLOUT), 0};
}

// An error or a hang-up counts as ready, as it does for select: the next call
// on the socket reports it.
int ReadyOrInvalid(const pollfd& entry) {
    return (entry.revents & POLLNVAL) != 0 ? FailSocketCallWith(EBADF) : 1;
}

}  // namespace

int WSAGetLastError() {
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int errorNumber) {
    SetLastError(static_cast<std::uint32_t>(errorNumber));
}

int CloseSocket(SOCKET socketHandle) {
    // Linux releases the descriptor even when close reports EINTR, so the
    // call is never repeated.
    return close(socketHandle) == 0 ? 0 : FailOnSocket(socketHandle);
}

void AddressListDeleter::operator()(addrinfo* list) const noexcept {
    freeaddrinfo(list);
}

int ResolveAddress(const char* host, const char* service, const addrinfo& hints,
                   AddressList& list) {
    addrinfo* raw = nullptr;
    const int result = getaddrinfo(host, service, &hints, &raw);
    if (result != 0) {
        return MapResolverResult(result, errno);
    }
    list.reset(raw);
    return 0;
}

SOCKET OpenSocket(int family, int socketType, int protocol) {
    // Descriptors must not leak into programs that this process might start.
    const SOCKET s = socket(family, socketType | SOCK_CLOEXEC, protocol);
    if (s >= 0) {
        return s;
    }
    // Linux refuses a socket type that it does not know with EINVAL, where
    // Winsock says WSAESOCKTNOSUPPORT.
    return errno == EINVAL ? FailSocketCallWith(ESOCKTNOSUPPORT) : FailSocketCall();
}

int BindSocket(SOCKET socketHandle, const sockaddr* address, int addressLength) {
    return bind(socketHandle, address, static_cast<socklen_t>(addressLength)) == 0
               ? 0
               : FailOnSocket(socketHandle);
}

int ConnectSocket(SOCKET socketHandle, const sockaddr* address, int addressLength) {
    return connect(socketHandle, address, static_cast<socklen_t>(addressLength)) == 0
               ? 0
               : FailOnSocket(socketHandle);
}

int ListenOnSocket(SOCKET socketHandle, int backlog) {
    return listen(socketHandle, backlog) == 0 ? 0 : FailOnSocket(socketHandle);
}

int ShutdownSocket(SOCKET socketHandle, int how) {
    return shutdown(socketHandle, how) == 0 ? 0 : FailOnSocket(socketHandle);
}

SOCKET AcceptOnSocket(SOCKET socketHandle, sockaddr* address, int* addressLength) {
    const AddressOut out(address, addressLength);
    if (!out.Usable()) {
        return FailSocketCallWith(EFAULT);  // before a connection is taken from the queue
    }
    socklen_t length = out.Room();
    const SOCKET accepted = accept4(socketHandle, out.Record(),
                                    out.Record() != nullptr ? &length : nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
        return FailOnSocket(socketHandle);
    }
    out.ReportWritten(length);
    return accepted;
}

int PeerAddressOf(SOCKET socketHandle, sockaddr* address, int* addressLength) {
    return AskAddress(getpeername, socketHandle, address, addressLength);
}

int LocalAddressOf(SOCKET socketHandle, sockaddr* address, int* addressLength) {
    return AskAddress(getsockname, socketHandle, address, addressLength);
}

int SendOnSocket(SOCKET socketHandle, const void* data, int length, int flags) {
    return SendToSocket(socketHandle, data, length, flags, nullptr, 0);
}

int SendToSocket(SOCKET socketHandle, const void* data, int length, int flags,
                 const sockaddr* address, int addressLength) {
    if (length < 0) {
        return FailSocketCallWith(EINVAL);
    }
    const ssize_t sent =
        sendto(socketHandle, data, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL, address,
               static_cast<socklen_t>(addressLength));
    return sent >= 0 ? static_cast<int>(sent) : FailToSend(socketHandle);
}

int ReceiveOnSocket(SOCKET socketHandle, void* buffer, int length, int flags) {
    return ReceiveFromSocket(socketHandle, buffer, length, flags, nullptr, nullptr);
}

int ReceiveFromSocket(SOCKET socketHandle, void* buffer, int length, int flags, sockaddr* address,
                      int* addressLength) {
    const AddressOut out(address, addressLength);
    if (length < 0) {
        return FailSocketCallWith(EINVAL);
    }
    if (!out.Usable()) {
        return FailSocketCallWith(EFAULT);
    }
    // recvmsg reports a cut datagram in msg_flags; recv would hide it, and
    // MSG_TRUNC as an input flag would throw away stream data.
    iovec part{buffer, static_cast<std::size_t>(length)};
    msghdr message{};
    message.msg_name = out.Record();
    message.msg_namelen = out.Room();
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t received = recvmsg(socketHandle, &message, flags);
    if (received < 0) {
        return FailOnSocket(socketHandle);
    }
    out.ReportWritten(message.msg_namelen);
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        return FailSocketCallWith(EMSGSIZE);
    }
    return static_cast<int>(received);
}

int AddressToName(const sockaddr* address, int addressLength, char* host, std::uint32_t hostSize,
                  int flags) {
    if (!NamedOnWindows(address, addressLength)) {
        return FailNameCall(EAI_FAMILY);
    }
    const int result = getnameinfo(address, static_cast<socklen_t>(addressLength), host, hostSize,
                                   nullptr, 0, flags);
    return result == 0 ? 0 : FailNameCall(result);
}

int SetSocketOption(SOCKET socketHandle, int level, int optionName, const void* optionValue,
                    int optionLength) {
    return setsockopt(socketHandle, level, optionName, optionValue,
                      static_cast<socklen_t>(optionLength)) == 0
               ? 0
               : FailOnSocket(socketHandle);
}

int GetSocketOption(SOCKET socketHandle, int level, int optionName, void* optionValue,
                    int* optionLength) {
    if (optionLength == nullptr || *optionLength < 0) {
        return FailSocketCallWith(EFAULT);
    }
    socklen_t length = static_cast<socklen_t>(*optionLength);
    if (getsockopt(socketHandle, level, optionName, optionValue, &length) != 0) {
        return FailOnSocket(socketHandle);
    }
    *optionLength = static_cast<int>(length);
    return 0;
}

int IoControlSocket(SOCKET socketHandle, std::int32_t command, std::uint32_t* argument) {
    // Only these take an int, the width of the caller's value; any other
    // command could make the kernel read or write past it.
    if (command != FIONBIO && command != FIONREAD && command != SIOCATMARK) {
        return FailSocketCallWith(EINVAL);
    }
    if (argument == nullptr) {
        return FailSocketCallWith(EFAULT);
    }
    int value = static_cast<int>(*argument);
    // Linux command numbers are 32-bit patterns; widen without the sign.
    const auto request = static_cast<unsigned long>(static_cast<std::uint32_t>(command));
    if (ioctl(socketHandle, request, &value) != 0) {
        return FailOnSocket(socketHandle);
    }
    *argument = static_cast<std::uint32_t>(value);
    return 0;
}

int SetSocketNonBlocking(SOCKET socketHandle, bool nonBlocking) {
    const int flags = fcntl(socketHandle, F_GETFL);
    if (flags == -1) {
        return FailOnSocket(socketHandle);
    }
    const int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return fcntl(socketHandle, F_SETFL, wanted) == 0 ? 0 : FailOnSocket(socketHandle);
}

int ConnectWithin(SOCKET socketHandle, const sockaddr* address, int addressLength,
                  std::uint32_t timeoutMs) {
    // Non-blocking, so that connect returns at once and the wait is ours to bound.
    if (SetSocketNonBlocking(socketHandle, true) == SOCKET_ERROR) {
        return WSAGetLastError();
    }
    if (ConnectSocket(socketHandle, address, addressLength) == 0) {
        return 0;
    }
    if (const int started = WSAGetLastError(); started != WSAEWOULDBLOCK) {
        return started;
    }
    // The socket turns writable when the attempt has completed, made or failed.
    const int completed = timeoutMs == INFINITE
                              ? WaitForSocketWithoutLimit(socketHandle, Readiness::Writable)
                              : WaitForSocket(socketHandle, Readiness::Writable, timeoutMs);
    if (completed != 1) {
        return WSAETIMEDOUT;  // a failed wait, too, is a connection not made in time
    }
    // The attempt's own outcome; reading SO_ERROR clears it.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(socketHandle, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        return MapSocketErrno(errno);
    }
    return pending == 0 ? 0 : MapSocketErrno(pending);
}

int WaitForSocket(SOCKET socketHandle, Readiness readiness, std::uint32_t timeoutMs) {
    if (socketHandle < 0) {
        // poll would pass over it and wait out the time.
        return FailSocketCallWith(NoSocketErrno(socketHandle));
    }
    // The deadline is on the clock that the query's own deadline is on, which
    // goes on through a suspend of the machine. poll's own time-out runs on
    // CLOCK_MONOTONIC, which stands still meanwhile, so a poll across a
    // suspend would end as late as the suspend was long: the wait is made in
    // turns of at most a second, and after each the deadline decides. A wait
    // across a suspend ends within a second of the resume or at its deadline,
    // whichever is later.
    const auto deadline = MonotonicNow() + std::chrono::milliseconds(timeoutMs);
    pollfd entry = PollEntry(socketHandle, readiness);
    std::chrono::nanoseconds left = std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Linux may end a poll late by a thousandth of its length: 5 ms of a
        // 5 s wait. So each wait stops that much short of the deadline, and
        // the last few microseconds end within the ordinary timer slack.
        const auto step = std::chrono::ceil<std::chrono::milliseconds>(left - left / 1000);
        // poll, not ppoll: a process stopped and continued in the wait gets
        // its poll restarted against the deadline it was first given, where
        // ppoll would start its whole remaining time over from the continue.
        constexpr std::int64_t kLongestTurnMs = 1000;
        const auto turn = std::min<std::int64_t>(step.count(), kLongestTurnMs);
        const int ready = poll(&entry, 1, static_cast<int>(turn));
        if (ready > 0) {
            return ReadyOrInvalid(entry);
        }
        if (ready < 0 && errno != EINTR) {
            return FailOnSocket(socketHandle);
        }
        // Timed out or interrupted: wait again for whatever is left.
        left = deadline - MonotonicNow();
        if (left <= std::chrono::nanoseconds::zero()) {
            return 0;
        }
    }
}

int WaitForSocketWithoutLimit(SOCKET socketHandle, Readiness readiness) {
    if (socketHandle < 0) {
        // poll would pass over it and never return.
        return FailSocketCallWith(NoSocketErrno(socketHandle));
    }
    pollfd entry = PollEntry(socketHandle, readiness);
    for (;;) {
        if (ppoll(&entry, 1, nullptr, nullptr) > 0) {
            return ReadyOrInvalid(entry);
        }
        if (errno != EINTR) {
            return FailOnSocket(socketHandle);
        }
    }
}

}  // namespace platform
