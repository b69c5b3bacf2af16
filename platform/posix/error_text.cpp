#include "platform/error_text.h"

#include "platform/copy_cut.h"
#include "platform/error_numbers.h"
#include "platform/posix/error_table.h"

namespace {

struct NumberText {
    int number;
    const char* text;
};

// Linux has no texts for the Windows numbers, so these are our own.
constexpr NumberText kTexts[] = {
    {ERROR_ACCESS_DENIED, "Access is denied"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory is available"},
    {ERROR_INVALID_DATA, "The data is invalid"},
    {ERROR_NOT_SUPPORTED, "The request is not supported"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect"},
    {ERROR_GRACEFUL_DISCONNECT, "The remote end closed the connection gracefully"},
    {ERROR_NOT_ALL_ASSIGNED, "Not all privileges were assigned"},
    {ERROR_NO_SUCH_PRIVILEGE, "The privilege is not known on this system"},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client"},

    {WSAEINTR, "A blocking call was interrupted"},
    {WSAEBADF, "The socket handle is not valid"},
    {WSAEACCES, "Permission to use the socket was denied"},
    {WSAEFAULT, "An address given to a socket call is not valid"},
    {WSAEINVAL, "An invalid argument was given"},
    {WSAEMFILE, "Too many open sockets"},
    {WSAEWOULDBLOCK, "The operation would block"},
    {WSAEALREADY, "An operation is already in progress"},
    {WSAENOTSOCK, "The handle is not a socket"},
    {WSAEDESTADDRREQ, "A destination address is required"},
    {WSAEMSGSIZE, "The message was longer than the buffer"},
    {WSAEPROTOTYPE, "The protocol does not fit the socket type"},
    {WSAENOPROTOOPT, "The protocol option is not known"},
    {WSAEPROTONOSUPPORT, "The protocol is not supported"},
    {WSAESOCKTNOSUPPORT, "The socket type is not supported"},
    {WSAEOPNOTSUPP, "The operation is not supported on this socket"},
    {WSAEPFNOSUPPORT, "The protocol family is not supported"},
    {WSAEAFNOSUPPORT, "The address family is not supported"},
    {WSAEADDRINUSE, "The address is already in use"},
    {WSAEADDRNOTAVAIL, "The address is not available on this machine"},
    {WSAENETDOWN, "The network is down"},
    {WSAENETUNREACH, "The network is unreachable"},
    {WSAENETRESET, "The connection was reset by the network"},
    {WSAECONNABORTED, "The connection was aborted on this machine"},
    {WSAECONNRESET, "The connection was reset by the peer"},
    {WSAENOBUFS, "No buffer space is available"},
    {WSAEISCONN, "The socket is already connected"},
    {WSAENOTCONN, "The socket is not connected"},
    {WSAESHUTDOWN, "The socket has been shut down"},
    {WSAETIMEDOUT, "The connection timed out"},
    {WSAECONNREFUSED, "The connection was refused"},
    {WSAELOOP, "Too many levels of symbolic links"},
    {WSAENAMETOOLONG, "The name is too long"},
    {WSAEHOSTDOWN, "The host is down"},
    {WSAEHOSTUNREACH, "There is no route to the host"},
    {WSAVERNOTSUPPORTED, "The socket version asked for is not supported"},
    {WSATYPE_NOT_FOUND, "The service is not known for this socket type"},

    {WSAHOST_NOT_FOUND, "The host is not known"},
    {WSATRY_AGAIN, "The name server did not answer in time; try again"},
    {WSANO_RECOVERY, "The name server failed for good"},
    {WSANO_DATA, "The name is known but has no address of the asked kind"},
};

}  // namespace

const char* ErrorText(int number) {
    for (const NumberText& entry : kTexts) {
        if (entry.number == number) {
            return entry.text;
        }
    }
    return nullptr;
}

namespace platform {

bool CopyErrorText(int number, char* buffer, std::uint32_t bufferSize) {
    const char* text = ErrorText(number);
    CopyCut(text != nullptr ? text : "", buffer, bufferSize);
    return text != nullptr;
}

}  // namespace platform
