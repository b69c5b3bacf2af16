#pragma once

// The socket layer as the rest of the program sees it: the system's address
// records and resolver list, and thin calls that differ from the Berkeley ones
// only where Linux and Windows behave differently. Every call that fails
// leaves the reason in the thread's last error (last_error.h), already in the
// Winsock numbering, and returns SOCKET_ERROR (or INVALID_SOCKET).
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// The calling thread's last socket error, the same value as GetLastError().
int WSAGetLastError();
void WSASetLastError(int errorNumber);

// Releases the socket; its result is SOCKET_ERROR when the handle was not open.
int closesocket(SOCKET socketHandle);

namespace platform {

struct AddressListDeleter {
    void operator()(addrinfo* list) const noexcept;
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// getaddrinfo. Returns 0, or the resolver's result in the Winsock numbering.
int ResolveAddress(const char* host, const char* service, const addrinfo& hints, AddressList& list);

SOCKET OpenSocket(int family, int socketType, int protocol);
int BindSocket(SOCKET socketHandle, const sockaddr* address, int addressLength);
int ConnectSocket(SOCKET socketHandle, const sockaddr* address, int addressLength);

// A peer that has closed gives an error number, never a SIGPIPE.
int SendOnSocket(SOCKET socketHandle, const void* data, int length, int flags);

// A datagram longer than `length` fails with WSAEMSGSIZE; the first `length`
// bytes of it stand in the buffer, and the datagram is consumed.
int ReceiveOnSocket(SOCKET socketHandle, void* buffer, int length, int flags);

enum class Readiness { Readable, Writable };

// 1 when the socket became ready, 0 when `timeoutMs` passed first. The whole
// 32-bit range is a finite wait; an interrupted wait goes on for the time left.
int WaitForSocket(SOCKET socketHandle, Readiness readiness, std::uint32_t timeoutMs);

}  // namespace platform
