#include "platform/process_token.h"

#include <linux/capability.h>

#include <iterator>
#include <span>
#include <string_view>

#include "platform/last_error.h"
#include "platform/posix/capability_sets.h"
#include "platform/posix/fail_with.h"
#include "platform/system_headers.h"

namespace platform {
namespace {

// Linux has no token object: the capability sets that the kernel keeps for
// the process are its token. Its handle is this object's address, a
// pseudo-handle like Windows' GetCurrentProcess(): nothing to allocate and
// nothing to free, and the sets are read at the moment they change.
HANDLE OwnToken() {
    static char token;
    return &token;
}

bool IsKnownCapability(const LUID& luid) {
    return luid.HighPart == 0 && luid.LowPart <= CAP_LAST_CAP;
}

}  // namespace

bool OpenOwnProcessToken(HANDLE* token) {
    *token = OwnToken();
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
    if (token != OwnToken() || privileges.PrivilegeCount > std::size(privileges.Privileges)) {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    CapabilitySets sets;
    if (!ReadCapabilitySets(&sets)) {
        return false;
    }
    bool allAssigned = true;
    for (const LUID_AND_ATTRIBUTES& entry :
         std::span(privileges.Privileges).first(privileges.PrivilegeCount)) {
        if (!IsKnownCapability(entry.Luid)) {
            return FailWith(ERROR_INVALID_PARAMETER);
        }
        const std::uint64_t bit = CapabilityBit(entry.Luid.LowPart);
        if ((entry.Attributes & SE_PRIVILEGE_ENABLED) == 0) {
            sets.effective &= ~bit;
        } else if ((sets.permitted & bit) != 0) {
            sets.effective |= bit;
        } else {
            // Only what is permitted can be made effective. Asking for more
            // is no error here: setting the clock is the call that is refused.
            allAssigned = false;
        }
    }
    if (!WriteCapabilitySets(sets)) {
        return false;
    }
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return true;
}

bool CloseProcessToken(HANDLE token) {
    return token == nullptr || token == OwnToken() ? true : FailWith(ERROR_INVALID_PARAMETER);
}

bool ReleaseClockPrivilegeAtStart() {
    CapabilitySets sets;
    if (!ReadCapabilitySets(&sets)) {
        return false;
    }
    if ((sets.effective & kClockBit) == 0) {
        return true;
    }
    sets.effective &= ~kClockBit;
    return WriteCapabilitySets(sets);
}

}  // namespace platform
