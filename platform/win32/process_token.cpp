#include "platform/process_token.h"

namespace platform {

bool OpenOwnProcessToken(HANDLE* token) {
    return ::OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token) !=
           0;
}

bool LookupLocalPrivilege(const char* name, LUID* luid) {
    return LookupPrivilegeValueA(nullptr, name, luid) != 0;  // on the local system
}

bool ApplyTokenPrivileges(HANDLE token, const TOKEN_PRIVILEGES& privileges) {
    // The call reads the record only; its declaration asks for a writable one.
    return ::AdjustTokenPrivileges(token, FALSE, const_cast<TOKEN_PRIVILEGES*>(&privileges), 0,
                                   nullptr, nullptr) != 0;
}

bool CloseProcessToken(HANDLE token) {
    return token == nullptr || ::CloseHandle(token) != 0;
}

bool ReleaseClockPrivilegeAtStart() {
    // An elevated prompt's token holds the privilege disabled; this is for a
    // token that a caller handed over with it enabled.
    HANDLE token = nullptr;
    if (!OpenOwnProcessToken(&token)) {
        return false;
    }
    TOKEN_PRIVILEGES clockDisabled{};
    clockDisabled.PrivilegeCount = 1;
    const bool disabled =
        LookupLocalPrivilege(SE_SYSTEMTIME_NAME, &clockDisabled.Privileges[0].Luid) &&
        ApplyTokenPrivileges(token, clockDisabled);
    CloseProcessToken(token);
    return disabled;
}

}  // namespace platform
