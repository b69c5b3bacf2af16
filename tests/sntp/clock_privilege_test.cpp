// Is the clock privilege asked for before a change and given back after, whatever happened?
#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/case_name.h"

#include <string>

#include "platform/last_error.h"
#include "platform/system_headers.h"
#include "sntp/ntp_query_client.h"
#include "tests/support/fake_clock.h"

namespace {

using test::Utc;

// In this process, which does not hold the clock privilege at all (on Linux
// CAP_SYS_TIME, tests/support/posix/no_clock_privilege.cpp; on Windows the
// privilege removed from the token,
// tests/support/win32/no_clock_privilege.cpp), and with a clock of the
// test's own.

// Whether the client holds a token shows in its release: only a held token
// can be released, once. What the records do to the capability sets is seen
// against the real kernel (posix/cap_sys_time_in_process_test.cpp).
bool HoldsToken(CNtpQueryClient& client) {
    return client.ReleaseClockPrivilege();
}

TEST(ClockPrivilege, AcquireAsksForTheClockPrivilegeAndReleaseGivesBackTheToken) {
    CNtpQueryClient client;
    EXPECT_FALSE(client.ReleaseClockPrivilege());  // nothing acquired yet

    platform::SetLastError(0);
    ASSERT_TRUE(client.AcquireClockPrivilege());
    // The record named the clock privilege, enabled, which this process does
    // not hold: that is no failure, only the last error says so.
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_NOT_ALL_ASSIGNED));

    EXPECT_TRUE(client.ReleaseClockPrivilege());
    EXPECT_FALSE(client.ReleaseClockPrivilege());  // the token went with the first release
}

struct ApplyCase {
    const char* name;
    bool acquireFirst;  // the caller enabled the privilege itself beforehand
    bool enablePrivilege;
    SYSTEMTIME time;
    int clockError;
    bool applied;
    int error;            // the last error afterwards, when not applied
    std::size_t changes;  // of the clock: settings, or steps with `step`
    bool tokenAfterwards;
    bool step = false;  // StepSystemTime from a second before `time`, not ApplySystemTime
};

const SYSTEMTIME kTime = Utc(2024, 1, 5, 9, 3, 7, 45);
const SYSTEMTIME kSecondBefore = Utc(2024, 1, 5, 9, 3, 6, 45);

// ApplySystemTime and its sibling StepSystemTime share their privilege and
// last-error handling; each case says which of the two it calls.
class ChangeTheClock : public testing::TestWithParam<ApplyCase> {};

TEST_P(ChangeTheClock, ChangesItOrKeepsTheReasonAcrossTheRelease) {
    const ApplyCase& c = GetParam();
    test::FakeClock clock;
    clock.setError = c.clockError;
    CNtpQueryClient client;
    if (c.acquireFirst) {
        ASSERT_TRUE(client.AcquireClockPrivilege());
    }
    platform::SetLastError(0);
    const bool changed = c.step ? client.StepSystemTime(kSecondBefore, c.time, c.enablePrivilege)
                                : client.ApplySystemTime(c.time, c.enablePrivilege);
    EXPECT_EQ(changed, c.applied);
    if (!c.applied) {
        EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(c.error));
    }
    if (c.step) {
        EXPECT_TRUE(clock.sets.empty());
        ASSERT_EQ(clock.steps.size(), c.changes);
        if (c.changes == 1) {
            EXPECT_EQ(clock.steps[0], 10'000'000);
        }
    } else {
        EXPECT_TRUE(clock.steps.empty());
        ASSERT_EQ(clock.sets.size(), c.changes);
        if (c.changes == 1) {
            EXPECT_EQ(clock.sets[0], test::CountAt(1704445387, 450'000));
        }
    }
    EXPECT_EQ(HoldsToken(client), c.tokenAfterwards);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeTheClock,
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
        ApplyCase{"EnablingReleasesEvenAnEarlierToken", true, true, kTime, 0, true, 0, 1, false},
        ApplyCase{"Steps", false, true, kTime, 0, true, 0, 1, false, true},
        ApplyCase{"StepWithoutPrivilege", false, true, kTime, ERROR_PRIVILEGE_NOT_HELD, false,
                  ERROR_PRIVILEGE_NOT_HELD, 1, false, true},
        ApplyCase{"StepFromAnInvalidRecord", false, true, Utc(2024, 13, 1), 0, false,
                  ERROR_INVALID_PARAMETER, 0, false, true},
        ApplyCase{"StepWithoutEnablingKeepsTheCallersToken", true, false, kTime,
                  ERROR_PRIVILEGE_NOT_HELD, false, ERROR_PRIVILEGE_NOT_HELD, 1, true, true}),
    test::CaseName());

}  // namespace
