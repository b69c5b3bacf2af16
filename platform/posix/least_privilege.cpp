#include "platform/least_privilege.h"

#include <linux/capability.h>
#include <sys/prctl.h>

#include "platform/posix/capability_sets.h"
#include "platform/posix/fail_with.h"

namespace platform {
namespace {

// The program never starts another, so what an exec could gain only matters
// against a fault that would make one. With no_new_privs an exec keeps at
// most the permitted set it starts from, root's included, so the bounding
// set need not be emptied as well (that would take some eighty system calls
// on every run, and is only allowed to root). The ambient set needs nothing:
// the kernel drops from it whatever leaves the inheritable set below.
bool NarrowWhatAnExecCouldGain() {
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 ? true : FailWithErrno();
}

bool SetOnlyPermitted(bool keepClock) {
    // Nothing effective or inheritable; only ever a subset of what is held.
    CapabilitySets only;
    only.permitted = keepClock ? kClockBit : 0;
    return WriteCapabilitySets(only);
}

}  // namespace

bool KeepOnlyClockPrivilege(bool clockNeeded) {
    CapabilitySets current;
    if (!ReadCapabilitySets(&current)) {
        return false;
    }
    const bool keepClock = clockNeeded && (current.permitted & kClockBit) != 0;
    return NarrowWhatAnExecCouldGain() && SetOnlyPermitted(keepClock);
}

bool GiveUpClockPrivilege() {
    return SetOnlyPermitted(false);
}

}  // namespace platform
