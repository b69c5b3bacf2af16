#include "platform/process_token.h"

#include <sys/capability.h>

#include <iterator>
#include <span>
#include <string_view>

#include "platform/last_error.h"
#include "platform/posix/fail_with.h"
#include "platform/system_headers.h"

namespace platform {
namespace {

cap_t Capabilities(HANDLE token) {
    return static_cast<cap_t>(token);
}

bool IsRaised(cap_t state, cap_value_t capability, cap_flag_t set) {
    cap_flag_value_t value = CAP_CLEAR;
    return cap_get_flag(state, capability, set, &value) == 0 && value == CAP_SET;
}

bool IsKnownCapability(const LUID& luid) {
    return luid.HighPart == 0 && luid.LowPart < static_cast<unsigned>(cap_max_bits());
}

}  // namespace

bool OpenOwnProcessToken(HANDLE* token) {
    const cap_t state = cap_get_proc();
    if (state == nullptr) {
        return FailWithErrno();
    }
    *token = state;
    return true;
}

bool LookupLocalPrivilege(const char* name, LUID* luid) {
    if (name == nullptr || std::string_view(name) != SE_SYSTEMTIME_NAME) {
        return FailWith(ERROR_NO_SUCH_PRIVILEGE);
    }
    *luid = LUID{CAP_SYS_TIME, 0};
    return true;
}

bool ApplyTokenPrivileges(HANDLE token, const TOKEN_PRIVILEGES& privileges) {
    if (token == nullptr || privileges.PrivilegeCount > std::size(privileges.Privileges)) {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    const cap_t state = Capabilities(token);
    bool allAssigned = true;
    for (const LUID_AND_ATTRIBUTES& entry :
         std::span(privileges.Privileges).first(privileges.PrivilegeCount)) {
        if (!IsKnownCapability(entry.Luid)) {
            return FailWith(ERROR_INVALID_PARAMETER);
        }
        const auto capability = static_cast<cap_value_t>(entry.Luid.LowPart);
        const bool enable = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        // Only what is permitted can be made effective. Asking for more is
        // no error here: setting the clock is the call that is refused.
        if (enable && !IsRaised(state, capability, CAP_PERMITTED)) {
            allAssigned = false;
            continue;
        }
        if (cap_set_flag(state, CAP_EFFECTIVE, 1, &capability, enable ? CAP_SET : CAP_CLEAR) != 0) {
            return FailWithErrno();
        }
    }
    if (cap_set_proc(state) != 0) {
        return FailWithErrno();
    }
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return true;
}

bool CloseProcessToken(HANDLE token) {
    return cap_free(token) == 0 ? true : FailWithErrno();
}

bool ReleaseClockPrivilegeAtStart() {
    HANDLE token = nullptr;
    if (!OpenOwnProcessToken(&token)) {
        return false;
    }
    bool disabled = true;
    if (IsRaised(Capabilities(token), CAP_SYS_TIME, CAP_EFFECTIVE)) {
        const TOKEN_PRIVILEGES clockDisabled{1, {{{CAP_SYS_TIME, 0}, 0}}};
        disabled = ApplyTokenPrivileges(token, clockDisabled);
    }
    CloseProcessToken(token);
    return disabled;
}

}  // namespace platform
