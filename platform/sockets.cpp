#include "platform/sockets.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/error_table.h"
#include "platform/last_error.h"

namespace {

// Every failing call goes through here right after it fails, before anything
// else can change errno.
int FailWithErrno() {
    WSASetLastError(MapSocketErrno(errno));
    return SOCKET_ERROR;
}

int FailWith(int errnoValue) {
    errno = errnoValue;
    return FailWithErrno();
}

}  // namespace

int WSAGetLastError() {
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int errorNumber) {
    SetLastError(static_cast<std::uint32_t>(errorNumber));
}

int closesocket(SOCKET socketHandle) {
    // Linux releases the descriptor even when close reports EINTR, so the
    // call is never repeated.
    return close(socketHandle) == 0 ? 0 : FailWithErrno();
}

namespace platform {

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
    return s >= 0 ? s : FailWithErrno();
}

int BindSocket(SOCKET socketHandle, const sockaddr* address, int addressLength) {
    if (bind(socketHandle, address, static_cast<socklen_t>(addressLength)) == 0) {
        return 0;
    }
    return FailWithErrno();
}

int ConnectSocket(SOCKET socketHandle, const sockaddr* address, int addressLength) {
    if (connect(socketHandle, address, static_cast<socklen_t>(addressLength)) == 0) {
        return 0;
    }
    return FailWithErrno();
}

int SendOnSocket(SOCKET socketHandle, const void* data, int length, int flags) {
    if (length < 0) {
        return FailWith(EINVAL);
    }
    const ssize_t sent =
        send(socketHandle, data, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
    return sent >= 0 ? static_cast<int>(sent) : FailWithErrno();
}

int ReceiveOnSocket(SOCKET socketHandle, void* buffer, int length, int flags) {
    if (length < 0) {
        return FailWith(EINVAL);
    }
    // recvmsg reports a cut datagram in msg_flags; recv would hide it, and
    // MSG_TRUNC as an input flag would throw away stream data.
    iovec part{buffer, static_cast<std::size_t>(length)};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t received = recvmsg(socketHandle, &message, flags);
    if (received < 0) {
        return FailWithErrno();
    }
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        return FailWith(EMSGSIZE);
    }
    return static_cast<int>(received);
}

int WaitForSocket(SOCKET socketHandle, Readiness readiness, std::uint32_t timeoutMs) {
    if (socketHandle < 0) {
        return FailWith(EBADF);  // poll would pass over it and wait out the time
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd entry{socketHandle,
                 static_cast<short>(readiness == Readiness::Readable ? POLLIN : POLLOUT), 0};
    auto left = std::chrono::nanoseconds(std::chrono::milliseconds(timeoutMs));
    for (;;) {
        // Linux may end a poll late by a thousandth of its length: 5 ms of a
        // 5 s wait. So each wait stops that much short of the deadline, and
        // the last few microseconds end within the ordinary timer slack.
        const auto step = left - left / 1000;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(step);
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>((step - seconds).count())};
        const int ready = ppoll(&entry, 1, &wait, nullptr);
        if (ready > 0) {
            // An error or a hang-up counts as ready, as it does for select: the
            // next call on the socket reports it.
            return (entry.revents & POLLNVAL) != 0 ? FailWith(EBADF) : 1;
        }
        if (ready < 0 && errno != EINTR) {
            return FailWithErrno();
        }
        // Timed out or interrupted: wait again for whatever is left.
        left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return 0;
        }
    }
}

}  // namespace platform
