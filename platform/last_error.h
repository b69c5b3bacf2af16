#pragma once

// The calling thread's last-error value, GetLastError and SetLastError. Every
// platform call of ours that fails leaves its reason there, in the one
// numbering of the Windows and Winsock error numbers, so callers read the same
// numbers on every operating system. Windows declares the two calls itself.
#include "platform/system_headers.h"
