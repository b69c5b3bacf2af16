/*
 * Turns Linux's native error values into the reported numbers, and those numbers into English
 * text, by linear scans of one constant table. The three mappers share one search and differ in
 * the column they look in, because the same errno can mean a different reported number after a
 * socket call than after a clock call. A value that no row names passes through unchanged, so a
 * mapper yields 0 only for 0.
 */
#include "platform/error_table.h"

#include <netdb.h>

#include <algorithm>
#include <cerrno>

namespace {

// The three lists of a row are its socket errnos, resolver results and system errnos, in that
// order, and places left out are filled with zero. EACCES shows why they are apart: it becomes
// 10013 after a socket call but 5 after a clock or privilege call. A native value should stand in
// one row per column, since the search stops at the first match.
constexpr ErrorEntry kErrors[] = {
    // The program's own numbers, which no Linux call reports.
    {5, "Access is denied", {}, {}, {EACCES}},
    {8, "Not enough memory is available", {ENOMEM}, {EAI_MEMORY}, {ENOMEM}},
    {13, "The data is invalid", {}, {}, {}},
    {50, "The request is not supported", {}, {}, {ENOSYS}},
    {87, "The parameter is incorrect", {}, {}, {EINVAL}},
    {1226, "The remote end closed the connection gracefully", {}, {}, {}},
    {1300, "Not all privileges were assigned", {}, {}, {}},
    {1313, "The privilege is not known on this system", {}, {}, {}},
    {1314, "A required privilege is not held by the client", {}, {}, {EPERM}},

    {10004, "A blocking call was interrupted", {EINTR}, {}, {}},
    {10009, "The socket handle is not valid", {EBADF}, {}, {}},
    {10013, "Permission to use the socket was denied", {EACCES, EPERM}, {}, {}},
    {10014, "An address given to a socket call is not valid", {EFAULT}, {}, {}},
    {10022, "An invalid argument was given", {EINVAL}, {EAI_BADFLAGS, EAI_OVERFLOW}, {}},
    {10024, "Too many open sockets", {EMFILE}, {}, {}},
    {10035, "The operation would block", {EWOULDBLOCK, EINPROGRESS}, {}, {}},
    {10037, "An operation is already in progress", {EALREADY}, {}, {}},
    {10038, "The handle is not a socket", {ENOTSOCK}, {}, {}},
    {10039, "A destination address is required", {EDESTADDRREQ}, {}, {}},
    {10040, "The message was longer than the buffer", {EMSGSIZE}, {}, {}},
    {10041, "The protocol does not fit the socket type", {EPROTOTYPE}, {}, {}},
    {10042, "The protocol option is not known", {ENOPROTOOPT}, {}, {}},
    {10043, "The protocol is not supported", {EPROTONOSUPPORT}, {}, {}},
    {10044, "The socket type is not supported", {ESOCKTNOSUPPORT}, {EAI_SOCKTYPE}, {}},
    {10045, "The operation is not supported on this socket", {EOPNOTSUPP}, {}, {}},
    {10046, "The protocol family is not supported", {EPFNOSUPPORT}, {}, {}},
    {10047, "The address family is not supported", {EAFNOSUPPORT}, {EAI_FAMILY}, {}},
    {10048, "The address is already in use", {EADDRINUSE}, {}, {}},
    {10049, "The address is not available on this machine", {EADDRNOTAVAIL}, {}, {}},
    {10050, "The network is down", {ENETDOWN}, {}, {}},
    {10051, "The network is unreachable", {ENETUNREACH}, {}, {}},
    {10052, "The connection was reset by the network", {ENETRESET}, {}, {}},
    {10053, "The connection was aborted on this machine", {ECONNABORTED}, {}, {}},
    {10054, "The connection was reset by the peer", {ECONNRESET}, {}, {}},
    {10055, "No buffer space is available", {ENOBUFS}, {}, {}},
    {10056, "The socket is already connected", {EISCONN}, {}, {}},
    {10057, "The socket is not connected", {ENOTCONN}, {}, {}},
    {10058, "The socket has been shut down", {ESHUTDOWN}, {}, {}},
    {10060, "The connection timed out", {ETIMEDOUT}, {}, {}},
    {10061, "The connection was refused", {ECONNREFUSED}, {}, {}},
    {10062, "Too many levels of symbolic links", {ELOOP}, {}, {}},
    {10063, "The name is too long", {ENAMETOOLONG}, {}, {}},
    {10064, "The host is down", {EHOSTDOWN}, {}, {}},
    {10065, "There is no route to the host", {EHOSTUNREACH}, {}, {}},
    {10109, "The service is not known for this socket type", {}, {EAI_SERVICE}, {}},

    {11001, "The host is not known", {}, {EAI_NONAME}, {}},
    {11002, "The name server did not answer in time; try again", {}, {EAI_AGAIN}, {}},
    {11003, "The name server failed for good", {}, {EAI_FAIL}, {}},
    {11004,
     "The name is known but has no address of the asked kind",
     {},
     {EAI_NODATA, EAI_ADDRFAMILY},
     {}},
};

// The test for zero comes first because the filler zeros would otherwise match it, and 0 would be
// reported as the first row with an unused place.
template <std::size_t N>
bool Names(const std::array<int, N>& natives, int value) {
    return value != 0 && std::ranges::find(natives, value) != natives.end();
}

// The column is a pointer to member, and its type is a template parameter because the columns are
// arrays of different lengths.
template <typename Column>
int Map(int value, Column column) {
    for (const ErrorEntry& entry : kErrors) {
        if (Names(entry.*column, value)) {
            return entry.number;
        }
    }
    // No row claims the value, so the caller still gets the native number rather than a false
    // match.
    return value;
}

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run.
std::span<const ErrorEntry> ErrorTable() {
    return kErrors;
}

int MapSocketErrno(int errnoValue) {
    return Map(errnoValue, &ErrorEntry::socketErrnos);
}

// EAI_SYSTEM only says that errno holds the cause, so that errno goes through the socket column:
// ETIMEDOUT gives 10060. With errno 0 the answer is 11003, the row of EAI_FAIL.
int MapResolverResult(int result, int errnoValue) {
    if (result == EAI_SYSTEM) {
        // A system failure that left no errno still failed: never 0, which
        // callers would take for success.
        return errnoValue != 0 ? MapSocketErrno(errnoValue)
                               : Map(EAI_FAIL, &ErrorEntry::resolverResults);
    }
    return Map(result, &ErrorEntry::resolverResults);
}

int MapSystemErrno(int errnoValue) {
    return Map(errnoValue, &ErrorEntry::systemErrnos);
}

// Searches by reported number, not by native value, so an errno must go through its mapper first.
const char* ErrorText(int number) {
    for (const ErrorEntry& entry : kErrors) {
        if (entry.number == number) {
            return entry.text;
        }
    }
    return nullptr;
}
