// Linked into every test program: before any test runs, the program gives up
// CAP_SYS_TIME, so that no test, mistaken or not, can move this machine's
// clock; the kernel refuses whoever lacks it. It goes from the bounding set
// too, so that no program that a test starts as root gets it back. Tests that
// need the capability start a child in a user namespace of its own
// (`unshare -r`), which holds it only over that namespace, and the clock does
// not belong to it.
#include <sys/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

bool IsRaised(cap_t state, cap_flag_t set) {
    cap_flag_value_t value = CAP_CLEAR;
    return cap_get_flag(state, CAP_SYS_TIME, set, &value) != 0 || value == CAP_SET;
}

bool GiveUpTheClock() {
    // Without CAP_SETPCAP the bounding set stays; that matters only to root,
    // who would get the bounding set back on every exec.
    if (cap_get_bound(CAP_SYS_TIME) == 1 && prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0) != 0 &&
        geteuid() == 0) {
        return false;
    }
    const cap_value_t clock = CAP_SYS_TIME;
    cap_t state = cap_get_proc();
    if (state == nullptr) {
        return false;
    }
    for (const cap_flag_t set : {CAP_EFFECTIVE, CAP_PERMITTED, CAP_INHERITABLE}) {
        cap_set_flag(state, set, 1, &clock, CAP_CLEAR);
    }
    cap_set_proc(state);
    cap_free(state);

    state = cap_get_proc();
    if (state == nullptr) {
        return false;
    }
    const bool kept = IsRaised(state, CAP_EFFECTIVE) || IsRaised(state, CAP_PERMITTED) ||
                      IsRaised(state, CAP_INHERITABLE);
    cap_free(state);
    return !kept;
}

[[maybe_unused]] const bool clockGivenUp = [] {
    if (!GiveUpTheClock()) {
        std::fputs("cannot give up CAP_SYS_TIME; no test runs with the clock privilege\n", stderr);
        std::abort();
    }
    return true;
}();

}  // namespace
