#include "platform/posix/error_table.h"

#include <netdb.h>

#include <algorithm>
#include <cerrno>

#include "platform/error_numbers.h"

namespace {

constexpr NativeErrors kErrors[] = {
    {ERROR_ACCESS_DENIED, {}, {}, {EACCES}},
    {ERROR_NOT_ENOUGH_MEMORY, {ENOMEM}, {EAI_MEMORY}, {ENOMEM}},
    {ERROR_NOT_SUPPORTED, {}, {}, {ENOSYS}},  // no random source in the kernel
    {ERROR_INVALID_PARAMETER, {}, {}, {EINVAL}},
    {ERROR_PRIVILEGE_NOT_HELD, {}, {}, {EPERM}},

    {WSAEINTR, {EINTR}, {}, {}},
    {WSAEBADF, {EBADF}, {}, {}},
    {WSAEACCES, {EACCES, EPERM}, {}, {}},
    {WSAEFAULT, {EFAULT}, {}, {}},
    {WSAEINVAL, {EINVAL}, {EAI_BADFLAGS, EAI_OVERFLOW}, {}},
    {WSAEMFILE, {EMFILE}, {}, {}},
    {WSAEWOULDBLOCK, {EWOULDBLOCK, EINPROGRESS}, {}, {}},
    {WSAEALREADY, {EALREADY}, {}, {}},
    {WSAENOTSOCK, {ENOTSOCK}, {}, {}},
    {WSAEDESTADDRREQ, {EDESTADDRREQ}, {}, {}},
    {WSAEMSGSIZE, {EMSGSIZE}, {}, {}},
    {WSAEPROTOTYPE, {EPROTOTYPE}, {}, {}},
    {WSAENOPROTOOPT, {ENOPROTOOPT}, {}, {}},
    {WSAEPROTONOSUPPORT, {EPROTONOSUPPORT}, {}, {}},
    {WSAESOCKTNOSUPPORT, {ESOCKTNOSUPPORT}, {EAI_SOCKTYPE}, {}},
    {WSAEOPNOTSUPP, {EOPNOTSUPP}, {}, {}},
    {WSAEPFNOSUPPORT, {EPFNOSUPPORT}, {}, {}},
    {WSAEAFNOSUPPORT, {EAFNOSUPPORT}, {EAI_FAMILY}, {}},
    {WSAEADDRINUSE, {EADDRINUSE}, {}, {}},
    {WSAEADDRNOTAVAIL, {EADDRNOTAVAIL}, {}, {}},
    {WSAENETDOWN, {ENETDOWN}, {}, {}},
    {WSAENETUNREACH, {ENETUNREACH}, {}, {}},
    {WSAENETRESET, {ENETRESET}, {}, {}},
    {WSAECONNABORTED, {ECONNABORTED}, {}, {}},
    // Linux fails a send on a stream that the peer has closed and reset with
    // EPIPE, where Windows reports the reset: 10054.
    {WSAECONNRESET, {ECONNRESET, EPIPE}, {}, {}},
    {WSAENOBUFS, {ENOBUFS}, {}, {}},
    {WSAEISCONN, {EISCONN}, {}, {}},
    {WSAENOTCONN, {ENOTCONN}, {}, {}},
    {WSAESHUTDOWN, {ESHUTDOWN}, {}, {}},
    {WSAETIMEDOUT, {ETIMEDOUT}, {}, {}},
    {WSAECONNREFUSED, {ECONNREFUSED}, {}, {}},
    {WSAELOOP, {ELOOP}, {}, {}},
    {WSAENAMETOOLONG, {ENAMETOOLONG}, {}, {}},
    {WSAEHOSTDOWN, {EHOSTDOWN}, {}, {}},
    {WSAEHOSTUNREACH, {EHOSTUNREACH}, {}, {}},
    {WSATYPE_NOT_FOUND, {}, {EAI_SERVICE}, {}},

    {WSAHOST_NOT_FOUND, {}, {EAI_NONAME}, {}},
    {WSATRY_AGAIN, {}, {EAI_AGAIN}, {}},
    {WSANO_RECOVERY, {}, {EAI_FAIL}, {}},
    {WSANO_DATA, {}, {EAI_NODATA, EAI_ADDRFAMILY}, {}},
};

template <std::size_t N>
bool Names(const std::array<int, N>& natives, int value) {
    return value != 0 && std::ranges::find(natives, value) != natives.end();
}

template <typename Column>
int Map(int value, Column column) {
    for (const NativeErrors& entry : kErrors) {
        if (Names(entry.*column, value)) {
            return entry.number;
        }
    }
    return value;
}

}  // namespace

std::span<const NativeErrors> NativeErrorTable() {
    return kErrors;
}

int MapSocketErrno(int errnoValue) {
    return Map(errnoValue, &NativeErrors::socketErrnos);
}

int MapResolverResult(int result, int errnoValue) {
    if (result == EAI_SYSTEM) {
        // A system failure that left no errno still failed: never 0, which
        // callers would take for success.
        return errnoValue != 0 ? MapSocketErrno(errnoValue) : WSANO_RECOVERY;
    }
    return Map(result, &NativeErrors::resolverResults);
}

int MapSystemErrno(int errnoValue) {
    return Map(errnoValue, &NativeErrors::systemErrnos);
}
