#pragma once

// The numbers that the program itself passes or tests for (ERROR_INVALID_DATA,
// WSAETIMEDOUT...) are the Windows and Winsock ones on every system: the
// system's own headers declare them on Windows, platform/posix/win_error.h
// elsewhere.
#include "platform/system_headers.h"
