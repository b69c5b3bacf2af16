// Are the capability sets read and written as the kernel holds them, both words of each?
// The capability sets as capget and capset carry them, in two 32-bit words a
// set, against what the kernel shows of this process in /proc/self/status.
// A mix-up of the words shows only in capabilities 32 and above, which root
// holds (CAP_CHECKPOINT_RESTORE is 40).
#include "platform/posix/capability_sets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

std::uint64_t ShownSet(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) {
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
        }
    }
    ADD_FAILURE() << "no " << field << " in /proc/self/status";
    return 0;
}

TEST(CapabilitySets, ReadAsTheKernelShowsThem) {
    platform::CapabilitySets sets;
    ASSERT_TRUE(platform::ReadCapabilitySets(&sets));
    EXPECT_EQ(sets.effective, ShownSet("CapEff"));
    EXPECT_EQ(sets.permitted, ShownSet("CapPrm"));
    EXPECT_EQ(sets.inheritable, ShownSet("CapInh"));
}

TEST(CapabilitySets, AHighCapabilityLeavesTheEffectiveSetAndComesBack) {
    platform::CapabilitySets held;
    ASSERT_TRUE(platform::ReadCapabilitySets(&held));
    const std::uint64_t high = held.effective >> 32;
    if (high == 0) {
        GTEST_SKIP() << "no capability above 31 is effective here (root's are)";
    }
    const std::uint64_t bit =
        platform::CapabilityBit(32U + static_cast<unsigned>(std::countr_zero(high)));

    platform::CapabilitySets lowered = held;
    lowered.effective &= ~bit;
    ASSERT_TRUE(platform::WriteCapabilitySets(lowered));
    EXPECT_EQ(ShownSet("CapEff"), lowered.effective);
    EXPECT_EQ(ShownSet("CapPrm"), held.permitted);

    ASSERT_TRUE(platform::WriteCapabilitySets(held));
    EXPECT_EQ(ShownSet("CapEff"), held.effective);
}

}  // namespace
