#pragma once

#include "platform/system_headers.h"

namespace platform {

// Opens the token of this process for adjusting and querying its privileges. Each of these calls
// returns false on failure with the reason in the last error (last_error.h).
bool OpenProcessToken(HANDLE* token);

// The identifier of the privilege `name` on the local system. On Linux the
// clock's, SE_SYSTEMTIME_NAME, is the one privilege known; any other name
// fails with ERROR_NO_SUCH_PRIVILEGE.
bool LookupPrivilegeValue(const char* name, LUID* luid);

// Enables each privilege of `privileges` whose attributes have
// SE_PRIVILEGE_ENABLED and disables the others, on the token and on the
// process. A privilege that the process does not hold at all (not in the
// permitted set) stays disabled, and that is no failure: the call succeeds
// and leaves ERROR_NOT_ALL_ASSIGNED in the last error; otherwise it leaves
// ERROR_SUCCESS there. On Linux a count above one, or an identifier that it
// does not know, fails with ERROR_INVALID_PARAMETER.
bool AdjustTokenPrivileges(HANDLE token, const TOKEN_PRIVILEGES& privileges);

// Closes a token that OpenProcessToken opened; a null token is nothing to close.
bool CloseHandle(HANDLE token);

// Disables the clock privilege when it is enabled (on Linux: clears
// CAP_SYS_TIME from the effective set when the program runs as root, or from
// a file with that capability effective), so that it is enabled only while
// the clock is being set, whoever runs the program. The program's entry calls
// this before anything else.
bool DisableClockPrivilege();

}  // namespace platform
