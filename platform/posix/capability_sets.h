#pragma once

#include <linux/capability.h>

#include <cstdint>

// The process's capability sets, read and written with the kernel's own
// capget(2) and capset(2) (version 3 of their records: two 32-bit words a
// set). Linux keeps capabilities per thread; the program has one thread,
// whose sets are the process's.

namespace platform {

struct CapabilitySets {
    std::uint64_t effective = 0;  // bit N: capability N
    std::uint64_t permitted = 0;
    std::uint64_t inheritable = 0;
};

// Capabilities 0 to 63, as the two words of each set hold them.
constexpr std::uint64_t CapabilityBit(unsigned capability) {
    return std::uint64_t{1} << capability;
}

// The clock privilege's bit: CAP_SYS_TIME.
inline constexpr std::uint64_t kClockBit = CapabilityBit(CAP_SYS_TIME);

// Each returns false on failure, with the reason in the last error.
bool ReadCapabilitySets(CapabilitySets* sets);
// The kernel refuses anything beyond what is permitted already; a subset of
// what is held it always allows. The ambient set keeps only what stays both
// permitted and inheritable.
bool WriteCapabilitySets(const CapabilitySets& sets);

}  // namespace platform
