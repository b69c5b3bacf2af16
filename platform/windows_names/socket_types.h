#pragma once

// The types and numbers of <winsock2.h> and <ws2tcpip.h> that the program
// names, for systems with the Berkeley socket calls instead: the handle type,
// its two failure values and shutdown's `how`. The address records and the
// resolver's are the system's own; the calls are platform::'s (sockets.h).
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// shutdown's `how`, under Winsock's names.
inline constexpr int SD_RECEIVE = SHUT_RD;
inline constexpr int SD_SEND = SHUT_WR;
inline constexpr int SD_BOTH = SHUT_RDWR;
