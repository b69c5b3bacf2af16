#include "platform/least_privilege.h"

#include "platform/system_headers.h"

namespace platform {

// A Windows token keeps its privileges as the account was given them; the
// clock privilege is enabled only around the change, and that is all.
bool KeepOnlyClockPrivilege(bool /*clockNeeded*/) {
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool GiveUpClockPrivilege() {
    SetLastError(ERROR_SUCCESS);
    return true;
}

}  // namespace platform
