#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/case_name.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/last_error.h"
#include "sntp/ntp_query_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/process.h"

namespace {

using test::Utc;

// In this process, which does not hold CAP_SYS_TIME at all
// (tests/support/no_clock_right.cpp), and with a clock of the test's own.

TEST(ClockPrivilege, ReleaseSendsBackTheRecordWithOnlyTheEnabledBitCleared) {
    LUID clock{};
    ASSERT_TRUE(platform::LookupPrivilegeValue(SE_SYSTEMTIME_NAME, &clock));
    CNtpQueryClient client;
    EXPECT_FALSE(client.HoldsToken());

    ASSERT_TRUE(client.AcquireClockPrivilege());
    EXPECT_TRUE(client.HoldsToken());
    EXPECT_EQ(client.ClockPrivilege().PrivilegeCount, 1u);
    EXPECT_EQ(client.ClockPrivilege().Privileges[0].Attributes, SE_PRIVILEGE_ENABLED);
    EXPECT_EQ(client.ClockPrivilege().Privileges[0].Luid.LowPart, clock.LowPart);

    EXPECT_TRUE(client.ReleaseClockPrivilege());
    EXPECT_FALSE(client.HoldsToken());
    EXPECT_EQ(client.ClockPrivilege().PrivilegeCount, 1u);
    EXPECT_EQ(client.ClockPrivilege().Privileges[0].Attributes, 0u);
    EXPECT_EQ(client.ClockPrivilege().Privileges[0].Luid.LowPart, clock.LowPart);
    EXPECT_EQ(client.ClockPrivilege().Privileges[0].Luid.HighPart, clock.HighPart);
}

struct ApplyCase {
    const char* name;
    bool acquireFirst;  // the caller enabled the privilege itself beforehand
    bool enablePrivilege;
    SYSTEMTIME time;
    int clockError;
    bool applied;
    int error;  // the last error afterwards, when not applied
    std::size_t sets;
    bool tokenAfterwards;
};

class ApplySystemTime : public testing::TestWithParam<ApplyCase> {};

TEST_P(ApplySystemTime, SetsTheClockOrKeepsTheReasonAcrossTheRelease) {
    const ApplyCase& c = GetParam();
    test::FakeClock clock;
    clock.setError = c.clockError;
    CNtpQueryClient client;
    if (c.acquireFirst) {
        ASSERT_TRUE(client.AcquireClockPrivilege());
    }
    SetLastError(0);
    EXPECT_EQ(client.ApplySystemTime(c.time, c.enablePrivilege), c.applied);
    if (!c.applied) {
        EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(c.error));
    }
    ASSERT_EQ(clock.sets.size(), c.sets);
    if (c.sets == 1) {
        EXPECT_EQ(clock.sets[0], (platform::ClockTime{1704445387, 45'000'000}));
    }
    EXPECT_EQ(client.HoldsToken(), c.tokenAfterwards);
}

const SYSTEMTIME kTime = Utc(2024, 1, 5, 9, 3, 7, 45);

INSTANTIATE_TEST_SUITE_P(
    Table, ApplySystemTime,
    testing::Values(
        ApplyCase{"Sets", false, true, kTime, 0, true, 0, 1, false},
        // The release leaves a last error of its own; the caller still sees the kernel's.
        ApplyCase{"NoPrivilege", false, true, kTime, ERROR_PRIVILEGE_NOT_HELD, false,
                  ERROR_PRIVILEGE_NOT_HELD, 1, false},
        ApplyCase{"KernelRefusesTheTime", false, true, kTime, ERROR_INVALID_PARAMETER, false,
                  ERROR_INVALID_PARAMETER, 1, false},
        ApplyCase{"InvalidRecord", false, true, Utc(2023, 2, 29), 0, false, ERROR_INVALID_PARAMETER,
                  0, false},
        ApplyCase{"WithoutEnablingSetsAlone", false, false, kTime, 0, true, 0, 1, false},
        // A caller that enabled the privilege itself keeps it for further changes.
        ApplyCase{"WithoutEnablingKeepsTheCallersToken", true, false, kTime,
                  ERROR_PRIVILEGE_NOT_HELD, false, ERROR_PRIVILEGE_NOT_HELD, 1, true},
        ApplyCase{"EnablingReleasesEvenAnEarlierToken", true, true, kTime, 0, true, 0, 1, false}),
    test::CaseName());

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
