#pragma once

// The names that the Windows headers declare (the types, the numbers,
// GetLastError, closesocket...): on Windows they come from those headers, and
// elsewhere from a set of our own that declares the same names for the
// operations that platform/posix/ carries out. Every platform header of ours
// reaches the system through this one; nothing outside platform/ includes a
// system header.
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
#include "platform/posix/win_base.h"
#include "platform/posix/win_error.h"
#include "platform/posix/winsock.h"
#endif
