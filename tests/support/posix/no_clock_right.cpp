// Linked into every test program: before any test runs, the program gives up
// CAP_SYS_TIME, so that no test, mistaken or not, can move this machine's
// clock; the kernel refuses whoever lacks it. It goes from the bounding set
// too, so that no program that a test starts as root gets it back. Tests that
// need the capability start a child in a user namespace of its own
// (`unshare -r`), which holds it only over that namespace, and the clock does
// not belong to it.
//
// The kernel's calls are made here directly, not through the platform layer
// that the tests check: this guard must hold whatever the code under test does.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using CapabilityWords = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;

bool Capabilities(long call, CapabilityWords& words) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(call, &header, words.data()) == 0;
}

bool GiveUpTheClock() {
    // Without CAP_SETPCAP the bounding set stays; that matters only to root,
    // who would get the bounding set back on every exec.
    if (prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) == 1 &&
        prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0) != 0 && geteuid() == 0) {
        return false;
    }
    constexpr std::uint32_t clock = CAP_TO_MASK(CAP_SYS_TIME);
    CapabilityWords words{};
    if (!Capabilities(SYS_capget, words)) {
        return false;
    }
    __user_cap_data_struct& word = words[CAP_TO_INDEX(CAP_SYS_TIME)];
    word.effective &= ~clock;
    word.permitted &= ~clock;
    word.inheritable &= ~clock;
    Capabilities(SYS_capset, words);

    words = {};
    if (!Capabilities(SYS_capget, words)) {
        return false;
    }
    const __user_cap_data_struct& kept = words[CAP_TO_INDEX(CAP_SYS_TIME)];
    return ((kept.effective | kept.permitted | kept.inheritable) & clock) == 0;
}

[[maybe_unused]] const bool clockGivenUp = [] {
    if (!GiveUpTheClock()) {
        std::fputs("cannot give up CAP_SYS_TIME; no test runs with the right to set the clock\n",
                   stderr);
        std::abort();
    }
    return true;
}();

}  // namespace
