/*
 * Moves capability sets between 64-bit masks and the kernel's records, which split each set over
 * two 32-bit words. Reading joins the halves and writing splits them again, so callers deal with
 * whole sets only. A failed system call leaves its mapped errno as the last error, and a failed
 * read leaves the caller's sets untouched.
 */
#include "platform/posix/capability_sets.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

#include "platform/posix/fail_with.h"

namespace platform {
namespace {

// glibc declares neither call; both are a stable interface of the kernel.
using CapabilityWords = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;

// Process id 0 means the calling thread.
__user_cap_header_struct ThisThread() {
    return __user_cap_header_struct{_LINUX_CAPABILITY_VERSION_3, 0};
}

// Word 0 holds capabilities 0 to 31 and word 1 the rest: capability 40 is bit 8 of the high word.
std::uint64_t Joined(std::uint32_t low, std::uint32_t high) {
    return std::uint64_t{low} | std::uint64_t{high} << 32;
}

std::uint32_t Low(std::uint64_t set) {
    return static_cast<std::uint32_t>(set);
}

std::uint32_t High(std::uint64_t set) {
    return static_cast<std::uint32_t>(set >> 32);
}

}  // namespace

bool ReadCapabilitySets(CapabilitySets* sets) {
    // Not const, because the kernel may write the version it prefers into the header.
    __user_cap_header_struct header = ThisThread();
    CapabilityWords words{};
    if (syscall(SYS_capget, &header, words.data()) != 0) {
        return FailWithErrno();
    }
    *sets = CapabilitySets{Joined(words[0].effective, words[1].effective),
                           Joined(words[0].permitted, words[1].permitted),
                           Joined(words[0].inheritable, words[1].inheritable)};
    return true;
}

bool WriteCapabilitySets(const CapabilitySets& sets) {
    __user_cap_header_struct header = ThisThread();
    const CapabilityWords words{{
        {Low(sets.effective), Low(sets.permitted), Low(sets.inheritable)},
        {High(sets.effective), High(sets.permitted), High(sets.inheritable)},
    }};
    return syscall(SYS_capset, &header, words.data()) == 0 ? true : FailWithErrno();
}

}  // namespace platform
