/*
 * Gives the rest of the Linux layer one table for two lookups: from a native error value to the
 * reported number, and from a reported number to its text. Each mapper picks the column for the
 * kind of call that failed, and all of them run the same first-match search. The caller has to
 * know which kind of call it was, since errno alone does not tell. What the table does not list
 * comes back unchanged from a mapper, and as nullptr from the text lookup.
 */
#include "platform/posix/error_table.h"

#include <netdb.h>

#include <algorithm>
#include <cerrno>

#include "platform/system_headers.h"

namespace platform {
namespace {

// Adding an error means adding one row here; the mappers and the text lookup need no change. A
// native value may stand in several columns but should stand once in each, because a later row
// with the same value would never be reached. EPERM is WSAEACCES after a socket call and
// ERROR_PRIVILEGE_NOT_HELD after a privilege call. Rows with three empty lists are there for their
// text alone.
constexpr ErrorRow kErrors[] = {
    // number, text, socket errnos, resolver results, errnos of the privilege and clock calls
    {ERROR_ACCESS_DENIED, "Access is denied", {}, {}, {EACCES}},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory is available", {ENOMEM}, {EAI_MEMORY}, {ENOMEM}},
    {ERROR_INVALID_DATA, "The data is invalid", {}, {}, {}},
    // ENOSYS: a kernel without a random source for the request's cookie.
    {ERROR_NOT_SUPPORTED, "The request is not supported", {}, {}, {ENOSYS}},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect", {}, {}, {EINVAL}},
    {ERROR_GRACEFUL_DISCONNECT, "The remote end closed the connection gracefully", {}, {}, {}},
    {ERROR_NOT_ALL_ASSIGNED, "Not all privileges were assigned", {}, {}, {}},
    {ERROR_NO_SUCH_PRIVILEGE, "The privilege is not known on this system", {}, {}, {}},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client", {}, {}, {EPERM}},

    {WSAEINTR, "A blocking call was interrupted", {EINTR}, {}, {}},
    {WSAEBADF, "The socket handle is not valid", {EBADF}, {}, {}},
    {WSAEACCES, "Permission to use the socket was denied", {EACCES, EPERM}, {}, {}},
    {WSAEFAULT, "An address given to a socket call is not valid", {EFAULT}, {}, {}},
    {WSAEINVAL, "An invalid argument was given", {EINVAL}, {EAI_BADFLAGS, EAI_OVERFLOW}, {}},
    {WSAEMFILE, "Too many open sockets", {EMFILE}, {}, {}},
    {WSAEWOULDBLOCK, "The operation would block", {EWOULDBLOCK, EINPROGRESS}, {}, {}},
    {WSAEALREADY, "An operation is already in progress", {EALREADY}, {}, {}},
    {WSAENOTSOCK, "The handle is not a socket", {ENOTSOCK}, {}, {}},
    {WSAEDESTADDRREQ, "A destination address is required", {EDESTADDRREQ}, {}, {}},
    {WSAEMSGSIZE, "The message was longer than the buffer", {EMSGSIZE}, {}, {}},
    {WSAEPROTOTYPE, "The protocol does not fit the socket type", {EPROTOTYPE}, {}, {}},
    {WSAENOPROTOOPT, "The protocol option is not known", {ENOPROTOOPT}, {}, {}},
    {WSAEPROTONOSUPPORT, "The protocol is not supported", {EPROTONOSUPPORT}, {}, {}},
    {WSAESOCKTNOSUPPORT, "The socket type is not supported", {ESOCKTNOSUPPORT}, {EAI_SOCKTYPE}, {}},
    {WSAEOPNOTSUPP, "The operation is not supported on this socket", {EOPNOTSUPP}, {}, {}},
    {WSAEPFNOSUPPORT, "The protocol family is not supported", {EPFNOSUPPORT}, {}, {}},
    {WSAEAFNOSUPPORT, "The address family is not supported", {EAFNOSUPPORT}, {EAI_FAMILY}, {}},
    {WSAEADDRINUSE, "The address is already in use", {EADDRINUSE}, {}, {}},
    {WSAEADDRNOTAVAIL, "The address is not available on this machine", {EADDRNOTAVAIL}, {}, {}},
    {WSAENETDOWN, "The network is down", {ENETDOWN}, {}, {}},
    {WSAENETUNREACH, "The network is unreachable", {ENETUNREACH}, {}, {}},
    {WSAENETRESET, "The connection was reset by the network", {ENETRESET}, {}, {}},
    {WSAECONNABORTED, "The connection was aborted on this machine", {ECONNABORTED}, {}, {}},
    // Linux fails a send on a stream that the peer has closed and reset with
    // EPIPE, where Windows reports the reset: 10054.
    {WSAECONNRESET, "The connection was reset by the peer", {ECONNRESET, EPIPE}, {}, {}},
    {WSAENOBUFS, "No buffer space is available", {ENOBUFS}, {}, {}},
    {WSAEISCONN, "The socket is already connected", {EISCONN}, {}, {}},
    {WSAENOTCONN, "The socket is not connected", {ENOTCONN}, {}, {}},
    {WSAESHUTDOWN, "The socket has been shut down", {ESHUTDOWN}, {}, {}},
    {WSAETIMEDOUT, "The connection timed out", {ETIMEDOUT}, {}, {}},
    {WSAECONNREFUSED, "The connection was refused", {ECONNREFUSED}, {}, {}},
    {WSAELOOP, "Too many levels of symbolic links", {ELOOP}, {}, {}},
    {WSAENAMETOOLONG, "The name is too long", {ENAMETOOLONG}, {}, {}},
    {WSAEHOSTDOWN, "The host is down", {EHOSTDOWN}, {}, {}},
    {WSAEHOSTUNREACH, "There is no route to the host", {EHOSTUNREACH}, {}, {}},
    {WSAVERNOTSUPPORTED, "The socket version asked for is not supported", {}, {}, {}},
    {WSATYPE_NOT_FOUND, "The service is not known for this socket type", {}, {EAI_SERVICE}, {}},

    {WSAHOST_NOT_FOUND, "The host is not known", {}, {EAI_NONAME}, {}},
    {WSATRY_AGAIN, "The name server did not answer in time; try again", {}, {EAI_AGAIN}, {}},
    {WSANO_RECOVERY, "The name server failed for good", {}, {EAI_FAIL}, {}},
    {WSANO_DATA,
     "The name is known but has no address of the asked kind",
     {},
     {EAI_NODATA, EAI_ADDRFAMILY},
     {}},
};

// Whether a row's column of native values holds `value`; the zeros that fill
// a column's unused places stand for no value.
template <std::size_t N>
bool ListsNativeValue(const std::array<int, N>& natives, int value) {
    // std::array's end() marks a miss, so the comparison must use the same array that was
    // searched.
    return value != 0 && std::ranges::find(natives, value) != natives.end();
}

// `column` is a pointer to one of the ErrorRow arrays. Its type is left to the template because
// systemErrnos has one place and the other two columns have two, which makes them different types.
template <typename Column>
int Map(int value, Column column) {
    for (const ErrorRow& row : kErrors) {
        if (ListsNativeValue(row.*column, value)) {
            return row.number;
        }
    }
    // Reached for 0 as well, so a value that means success is not turned into an error.
    return value;
}

}  // namespace

// Hands out a view of the constant array, not a copy; it stays valid until the program ends.
std::span<const ErrorRow> ErrorTable() {
    return kErrors;
}

// Both EWOULDBLOCK and EINPROGRESS come out as WSAEWOULDBLOCK, so a caller tests one number for a
// socket that is not ready and for a connect still under way.
int MapSocketErrno(int errnoValue) {
    return Map(errnoValue, &ErrorRow::socketErrnos);
}

// `errnoValue` counts only when `result` is EAI_SYSTEM; for other results it is ignored, so a
// stale errno does no harm. EAI_SYSTEM with ECONNREFUSED gives WSAECONNREFUSED, while EAI_AGAIN
// gives WSATRY_AGAIN whatever errno holds.
int MapResolverResult(int result, int errnoValue) {
    if (result == EAI_SYSTEM) {
        // A system failure that left no errno still failed: never 0, which
        // callers would take for success.
        return errnoValue != 0 ? MapSocketErrno(errnoValue) : WSANO_RECOVERY;
    }
    // EAI_NODATA and EAI_ADDRFAMILY both become WSANO_DATA: the name exists, but not with an
    // address of the kind asked for.
    return Map(result, &ErrorRow::resolverResults);
}

// Not for socket calls: EINVAL becomes ERROR_INVALID_PARAMETER here, but WSAEINVAL in
// MapSocketErrno.
int MapSystemErrno(int errnoValue) {
    return Map(errnoValue, &ErrorRow::systemErrnos);
}

// The text is a string literal, so the caller may keep the pointer and must not free it.
const char* ErrorText(int number) {
    // Compares through the `number` member of each row; the end of the array means that no row has
    // it.
    const auto* row = std::ranges::find(kErrors, number, &ErrorRow::number);
    return row != std::end(kErrors) ? row->text : nullptr;
}

}  // namespace platform
