#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/case_name.h"

#include <string>

#include "platform/error_numbers.h"
#include "platform/last_error.h"
#include "sntp/ntp_query_client.h"
#include "tests/support/fake_clock.h"

namespace {

using test::Utc;

// In this process, which does not hold the clock privilege at all (on Linux
// CAP_SYS_TIME, tests/support/posix/no_clock_right.cpp; on Windows the privilege
// removed from the token, tests/support/win32/no_clock_right.cpp), and with
// a clock of the test's own.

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
        EXPECT_EQ(clock.sets[0], test::CountAt(1704445387, 450'000));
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
        ApplyCase{"InvalidRecord", false, true, Utc(2024, 13, 1), 0, false, ERROR_INVALID_PARAMETER,
                  0, false},
        ApplyCase{"WithoutEnablingSetsAlone", false, false, kTime, 0, true, 0, 1, false},
        // A caller that enabled the privilege itself keeps it for further changes.
        ApplyCase{"WithoutEnablingKeepsTheCallersToken", true, false, kTime,
                  ERROR_PRIVILEGE_NOT_HELD, false, ERROR_PRIVILEGE_NOT_HELD, 1, true},
        ApplyCase{"EnablingReleasesEvenAnEarlierToken", true, true, kTime, 0, true, 0, 1, false}),
    test::CaseName());

}  // namespace
