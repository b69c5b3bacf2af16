// Is CAP_SYS_TIME effective in a real process only around the clock change, for each account?
// The clock privilege against the real kernel: Linux only, as it runs the
// probe in user namespaces of its own (unshare), gives a copy of it a file
// capability (setcap) and reads its capabilities from /proc.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/emulation.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

// Against the real kernel, in a child: the probe starts through the program's
// own entry and prints CAP_SYS_TIME of its effective (and permitted) set as
// /proc/self/status shows it. Every child runs in a user namespace of its own,
// where the kernel refuses to set the clock whatever the child holds.
const std::vector<std::string> kNamespaceRoot = {"unshare", "-rn"};
const std::vector<std::string> kNobody = {"unshare", "--map-user=65534", "--map-group=65534", "-n"};

struct KernelCase {
    const char* name;
    std::vector<std::string> account;
    const char* fileCapability;  // given to a copy of the probe; nullptr: none
    const char* mode;
    const char* output;
};

class KernelPrivilege : public testing::TestWithParam<KernelCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

TEST_P(KernelPrivilege, EnablesCapSysTimeOnlyAroundTheChange) {
    const KernelCase& c = GetParam();
    test::TemporaryFolder folder;
    std::string probe = PRIVILEGE_PROBE_BINARY;
    if (c.fileCapability != nullptr) {
        SKIP_UNDER_EMULATION(test::kFileCapabilityIsTheEmulators);
        probe = folder.Path() + "/privilege_probe";
        std::filesystem::copy_file(PRIVILEGE_PROBE_BINARY, probe);
        const test::ProcessResult setcap = test::RunProcess({"setcap", c.fileCapability, probe});
        if (setcap.exitStatus != 0) {
            GTEST_SKIP() << "cannot give the probe a file capability (needs root and setcap): "
                         << setcap.err;
        }
    }
    std::vector<std::string> argv = c.account;
    argv.push_back(probe);
    argv.push_back(c.mode);
    const test::ProcessResult r = test::RunProcess(argv);
    EXPECT_EQ(r.out, c.output) << r.err;
    EXPECT_EQ(r.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KernelPrivilege,
    testing::Values(
        // Root of its namespace: CAP_SYS_TIME permitted and, until the entry clears it, effective.
        KernelCase{"StartUpClearsTheEffectiveBit", kNamespaceRoot, nullptr, "startup",
                   "effective=0 permitted=1\n"},
        KernelCase{"AcquireRaisesAndReleaseClears", kNamespaceRoot, nullptr, "acquire-release",
                   "acquire=1 effective=1\nrelease=1 effective=0\n"},
        KernelCase{"TheDestructorReleases", kNamespaceRoot, nullptr, "destructor",
                   "held effective=1\ndestroyed effective=0\n"},
        KernelCase{"TheKernelRefusesANamespacesRoot", kNamespaceRoot, nullptr, "apply",
                   "apply=0 error=1314 token=0 effective=0\n"},
        // The kernel checks the time before the right: a time it holds is
        // refused for want of the right (1314), one it cannot hold as invalid
        // (87). A 32-bit time_t would wrap both of the last two: 2040 to
        // before 1970 (87), 2300 to 2027 (1314).
        KernelCase{"ATimePast2038ReachesTheKernelWhole", kNamespaceRoot, nullptr, "apply-at:2040",
                   "apply=0 error=1314 token=0 effective=0\n"},
        KernelCase{"BeforeTheEpochIsInvalid", kNamespaceRoot, nullptr, "apply-at:1969",
                   "apply=0 error=87 token=0 effective=0\n"},
        KernelCase{"BeyondTheKernelsRangeIsInvalid", kNamespaceRoot, nullptr, "apply-at:2300",
                   "apply=0 error=87 token=0 effective=0\n"},
        // An account without the privilege in its permitted set.
        KernelCase{"UnprivilegedHoldsNothing", kNobody, nullptr, "startup",
                   "effective=0 permitted=0\n"},
        KernelCase{"UnprivilegedAcquireSucceedsAndRaisesNothing", kNobody, nullptr,
                   "acquire-release", "acquire=1 effective=0\nrelease=1 effective=0\n"},
        KernelCase{"UnprivilegedApplyFailsWith1314", kNobody, nullptr, "apply",
                   "apply=0 error=1314 token=0 effective=0\n"},
        // The installed binary as an administrator may set it up.
        KernelCase{"FileCapabilityPermittedOnly", kNobody, "cap_sys_time+p", "acquire-release",
                   "acquire=1 effective=1\nrelease=1 effective=0\n"},
        KernelCase{"StartUpClearsAFileCapabilitysEffectiveBit", kNobody, "cap_sys_time+ep",
                   "startup", "effective=0 permitted=1\n"}),
    test::CaseName());

}  // namespace
