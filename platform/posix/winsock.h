#pragma once

// What <winsock2.h> and <ws2tcpip.h> declare and the program uses, for systems
// with the Berkeley socket calls instead: the handle type and its two failure
// values, the thread's socket error and closesocket. The address records and
// the resolver's are the system's own.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// The calling thread's last socket error, the same value as GetLastError().
int WSAGetLastError();
void WSASetLastError(int errorNumber);

// Releases the socket; its result is SOCKET_ERROR when the handle was not open.
int closesocket(SOCKET socketHandle);

// shutdown's `how`, under Winsock's names.
inline constexpr int SD_RECEIVE = SHUT_RD;
inline constexpr int SD_SEND = SHUT_WR;
inline constexpr int SD_BOTH = SHUT_RDWR;
