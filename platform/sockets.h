#pragma once

// The socket layer as the rest of the program sees it: the system's address
// records and resolver list, and thin calls that differ from the Berkeley ones
// only where Linux and Windows behave differently. Every call that fails
// leaves the reason in the thread's last error (last_error.h), already in the
// Winsock numbering, and returns SOCKET_ERROR (or INVALID_SOCKET).
#include <cstdint>
#include <memory>

#include "platform/system_headers.h"

namespace platform {

// The calling thread's last socket error (Winsock's calls of these names on
// Windows): the same value as GetLastError (last_error.h).
int WSAGetLastError();
void WSASetLastError(int errorNumber);

// Byte order of the address records' fields (htons, htonl, ntohs).
inline std::uint16_t HostToNetwork16(std::uint16_t value) {
    return htons(value);
}
inline std::uint32_t HostToNetwork32(std::uint32_t value) {
    return htonl(value);
}
inline std::uint16_t NetworkToHost16(std::uint16_t value) {
    return ntohs(value);
}

struct AddressListDeleter {
    void operator()(addrinfo* list) const noexcept;
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// getaddrinfo. Returns 0, or the resolver's result in the Winsock numbering.
int ResolveAddress(const char* host, const char* service, const addrinfo& hints, AddressList& list);

SOCKET OpenSocket(int family, int socketType, int protocol);
// Releases the socket (closesocket); SOCKET_ERROR when the handle was not open.
int CloseSocket(SOCKET socketHandle);
int BindSocket(SOCKET socketHandle, const sockaddr* address, int addressLength);
int ConnectSocket(SOCKET socketHandle, const sockaddr* address, int addressLength);
int ListenOnSocket(SOCKET socketHandle, int backlog);
int ShutdownSocket(SOCKET socketHandle, int how);

// Where a call hands back an address record, `addressLength` is the room in
// it on the way in and the size written on the way out: never more than the
// room, even when Linux reports that the address was longer and cut.
SOCKET AcceptOnSocket(SOCKET socketHandle, sockaddr* address, int* addressLength);
int PeerAddressOf(SOCKET socketHandle, sockaddr* address, int* addressLength);
int LocalAddressOf(SOCKET socketHandle, sockaddr* address, int* addressLength);

// A peer that has closed gives an error number, never a SIGPIPE.
int SendOnSocket(SOCKET socketHandle, const void* data, int length, int flags);
int SendToSocket(SOCKET socketHandle, const void* data, int length, int flags,
                 const sockaddr* address, int addressLength);

// A datagram longer than `length` fails with WSAEMSGSIZE; the first `length`
// bytes of it stand in the buffer, and the datagram is consumed.
int ReceiveOnSocket(SOCKET socketHandle, void* buffer, int length, int flags);
int ReceiveFromSocket(SOCKET socketHandle, void* buffer, int length, int flags, sockaddr* address,
                      int* addressLength);

// getnameinfo for the host part alone, of an IPv4 or IPv6 record given at
// its full length at least: a record of any other family, or shorter than its
// family's, fails (WSAEAFNOSUPPORT on Linux), so that no caller reads a port
// past the record. Returns 0, or the reason in the Winsock numbering, which
// it also leaves as the thread's last socket error.
int AddressToName(const sockaddr* address, int addressLength, char* host, std::uint32_t hostSize,
                  int flags);

int SetSocketOption(SOCKET socketHandle, int level, int optionName, const void* optionValue,
                    int optionLength);
int GetSocketOption(SOCKET socketHandle, int level, int optionName, void* optionValue,
                    int* optionLength);

// ioctlsocket: FIONBIO, FIONREAD and SIOCATMARK, each with a 32-bit value
// read and written; any other command is WSAEINVAL, as it is on Windows.
int IoControlSocket(SOCKET socketHandle, std::int32_t command, std::uint32_t* argument);

int SetSocketNonBlocking(SOCKET socketHandle, bool nonBlocking);

// Connects, giving up after `timeoutMs` (INFINITE: no limit). Returns 0 when
// the connection was made, else the number that fails it: the failing call's,
// the completed attempt's own (refused, unreachable), or WSAETIMEDOUT when it
// did not complete in time or the wait failed. The socket is non-blocking
// afterwards either way; SetSocketNonBlocking(false) makes it blocking again.
int ConnectWithin(SOCKET socketHandle, const sockaddr* address, int addressLength,
                  std::uint32_t timeoutMs);

enum class Readiness { Readable, Writable };

// 1 when the socket became ready, 0 when `timeoutMs` passed first. The whole
// 32-bit range is a finite wait; an interrupted wait goes on for the time left.
int WaitForSocket(SOCKET socketHandle, Readiness readiness, std::uint32_t timeoutMs);

// As WaitForSocket, without a time-out: 1 once the socket is ready.
int WaitForSocketWithoutLimit(SOCKET socketHandle, Readiness readiness);

}  // namespace platform
