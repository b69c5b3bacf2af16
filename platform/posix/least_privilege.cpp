#include "platform/least_privilege.h"

#include <sys/capability.h>
#include <sys/prctl.h>

#include <memory>

#include "platform/posix/fail_with.h"

namespace platform {
namespace {

struct CapabilitiesDeleter {
    void operator()(void* state) const noexcept { cap_free(state); }
};
using Capabilities = std::unique_ptr<std::remove_pointer_t<cap_t>, CapabilitiesDeleter>;

bool IsPermitted(cap_t state, cap_value_t capability) {
    cap_flag_value_t value = CAP_CLEAR;
    return cap_get_flag(state, capability, CAP_PERMITTED, &value) == 0 && value == CAP_SET;
}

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
    const Capabilities state(cap_init());  // every set empty
    if (!state) {
        return FailWithErrno();
    }
    const cap_value_t clock = CAP_SYS_TIME;
    if (keepClock && cap_set_flag(state.get(), CAP_PERMITTED, 1, &clock, CAP_SET) != 0) {
        return FailWithErrno();
    }
    // Only ever a subset of what is held, which the kernel always allows.
    return cap_set_proc(state.get()) == 0 ? true : FailWithErrno();
}

}  // namespace

bool KeepOnlyClockPrivilege(bool clockNeeded) {
    const Capabilities current(cap_get_proc());
    if (!current) {
        return FailWithErrno();
    }
    const bool keepClock = clockNeeded && IsPermitted(current.get(), CAP_SYS_TIME);
    return NarrowWhatAnExecCouldGain() && SetOnlyPermitted(keepClock);
}

bool GiveUpClockPrivilege() {
    return SetOnlyPermitted(false);
}

}  // namespace platform
