#pragma once

// The process token and its privileges, as far as setting the clock needs
// them: Windows' OpenProcessToken, LookupPrivilegeValue, AdjustTokenPrivileges
// and CloseHandle under names of our own, with the arguments that the clock
// step gives them (the records, HANDLE and SE_SYSTEMTIME_NAME are the
// system's).
//
// On Linux the right to set the clock is the capability CAP_SYS_TIME: a
// privilege that is held but disabled is CAP_SYS_TIME in the permitted set
// and not in the effective set, and enabling it raises it into the effective
// set. The token is the process's capability sets, which the kernel keeps:
// opening and closing it ask nothing of the kernel, and adjusting the token's
// privileges reads the sets (capget) and writes them back changed (capset).
// Linux keeps capabilities per thread; the program has one thread, whose
// capabilities are the process's.
#include "platform/system_headers.h"

namespace platform {

// Opens the token of this process for adjusting and querying its privileges.
// Each of these calls returns false on failure with the reason in the last
// error (last_error.h).
bool OpenOwnProcessToken(HANDLE* token);

// The identifier of the privilege `name` on the local system. On Linux the
// clock's, SE_SYSTEMTIME_NAME, is the one privilege known; any other name
// fails with ERROR_NO_SUCH_PRIVILEGE.
bool LookupLocalPrivilege(const char* name, LUID* luid);

// Enables each privilege of `privileges` whose attributes have
// SE_PRIVILEGE_ENABLED and disables the others, on the token and on the
// process. A privilege that the process does not hold at all (not in the
// permitted set) stays disabled, and that is no failure: the call succeeds
// and leaves ERROR_NOT_ALL_ASSIGNED in the last error; otherwise it leaves
// ERROR_SUCCESS there. On Linux a count above one, or an identifier that it
// does not know, fails with ERROR_INVALID_PARAMETER.
bool ApplyTokenPrivileges(HANDLE token, const TOKEN_PRIVILEGES& privileges);

// Closes a token that OpenOwnProcessToken opened; a null token is nothing to
// close.
bool CloseProcessToken(HANDLE token);

// Disables the clock privilege when it is enabled (on Linux: clears
// CAP_SYS_TIME from the effective set when the program runs as root, or from
// a file with that capability effective), so that it is enabled only while
// the clock is being set, whoever runs the program. The program's entry calls
// this before anything else.
bool DisableClockPrivilege();

}  // namespace platform
