#pragma once

// The one door to the system's names: the types and numbers that the Windows
// headers declare (SOCKET, SYSTEMTIME, ERROR_*, WSAE*...). On Windows they come
// from those headers, elsewhere from platform/windows_names/, which declares
// the same names for what platform/posix/ carries out. The system's calls are
// reached through platform:: alone (last_error.h, calendar.h, sockets.h...).
// Every platform header of ours reaches the system through this one; nothing
// outside platform/ includes a system header.
#if defined(_WIN32)
// Before the first Windows header: no min/max macros over std::min, and none
// of the rarely used parts (which also keep the old winsock.h out).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// Windows 8, the first with GetSystemTimePreciseAsFileTime: the calls of any
// later Windows stay undeclared, so none slips in.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include "platform/windows_names/base_types.h"
#include "platform/windows_names/error_numbers.h"
#include "platform/windows_names/socket_types.h"
#endif
