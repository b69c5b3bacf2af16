#pragma once

#include <cstdint>

// The process token and its privileges, as far as setting the clock needs
// them. On Linux the right to set the clock is the capability CAP_SYS_TIME:
// a privilege that is held but disabled is CAP_SYS_TIME in the permitted set
// and not in the effective set, and enabling it raises it into the effective
// set. A token is the process's capability state as libcap reads it (a
// cap_t): opening the token reads that state, adjusting the token's
// privileges changes it and writes it back to the process, and closing the
// token frees it.
//
// Linux keeps capabilities per thread; the program has one thread, whose
// capabilities are the process's.

using HANDLE = void*;

// A privilege's identifier on this system: on Linux the capability's number
// in LowPart.
struct LUID {
    std::uint32_t LowPart;
    std::int32_t HighPart;
};

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    std::uint32_t Attributes;
};

// Room for one privilege, which is all that setting the clock needs.
struct TOKEN_PRIVILEGES {
    std::uint32_t PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};

inline constexpr std::uint32_t SE_PRIVILEGE_ENABLED = 0x2;
inline constexpr const char* SE_SYSTEMTIME_NAME = "SeSystemtimePrivilege";

namespace platform {

// Opens the token of this process. Each of these calls returns false on
// failure with the reason in the last error (last_error.h).
bool OpenProcessToken(HANDLE* token);

// The identifier of the privilege `name`. The clock's, SE_SYSTEMTIME_NAME, is
// the one privilege known here; any other name fails with
// ERROR_NO_SUCH_PRIVILEGE.
bool LookupPrivilegeValue(const char* name, LUID* luid);

// Enables each privilege of `privileges` whose attributes have
// SE_PRIVILEGE_ENABLED and disables the others, on the token and on the
// process. A privilege that the process does not hold at all (not in the
// permitted set) stays disabled, and that is no failure: the call succeeds
// and leaves ERROR_NOT_ALL_ASSIGNED in the last error; otherwise it leaves
// ERROR_SUCCESS there. A count above one, or an identifier that this system
// does not know, fails with ERROR_INVALID_PARAMETER.
bool AdjustTokenPrivileges(HANDLE token, const TOKEN_PRIVILEGES& privileges);

// Closes a token that OpenProcessToken opened; a null token is nothing to close.
bool CloseHandle(HANDLE token);

// Clears CAP_SYS_TIME from the effective set when it is there (the program
// runs as root, or from a file with that capability effective), so that the
// clock privilege is enabled only while the clock is being set, whoever runs
// the program. The program's entry calls this before anything else.
bool DisableClockPrivilege();

}  // namespace platform
