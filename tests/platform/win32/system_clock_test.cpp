// Does the Windows build read the clock exactly, and fail to set it without the privilege?
// The system's own clock under the Windows build. This program cannot set it:
// its token has lost the clock privilege (tests/support/win32/no_clock_privilege.cpp).
// Under Debian 12's Wine no clock change reaches the kernel at all (Wine
// answers SetSystemTime itself), and one from another Wine build would meet
// the wrapper's user namespace, which does not own the clock.
// The Linux build's counterpart runs in user namespaces of its own
// (tests/sntp/posix/cap_sys_time_in_process_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/calendar.h"
#include "platform/last_error.h"
#include "platform/process_token.h"
#include "platform/system_headers.h"
#include "platform/system_time.h"
#include "tests/support/case_name.h"

namespace {

constexpr std::uint64_t kUnitsPerSecond = 10'000'000;

std::uint64_t Now() {
    FILETIME now{};
    platform::ReadSystemTimeAsFileTime(&now);
    return platform::FileTimeCount(now);
}

TEST(SystemClock, TheTestProgramsTokenHoldsNoClockPrivilege) {
    // Enabling a privilege that the token does not hold succeeds and says so
    // only in the last error.
    HANDLE token = nullptr;
    ASSERT_TRUE(platform::OpenOwnProcessToken(&token));
    TOKEN_PRIVILEGES enabled{};
    enabled.PrivilegeCount = 1;
    enabled.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ASSERT_TRUE(platform::LookupLocalPrivilege(SE_SYSTEMTIME_NAME, &enabled.Privileges[0].Luid));
    EXPECT_TRUE(platform::ApplyTokenPrivileges(token, enabled));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_NOT_ALL_ASSIGNED));
    platform::CloseProcessToken(token);
}

struct ChangeCase {
    const char* name;
    bool step;  // StepSystemTime from the time now, not SetSystemTimeTo
};

class SystemClockChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(SystemClockChange, RefusesAProgramWithoutThePrivilegeAndStaysWhereItWas) {
    // An hour ahead: Wine takes a change under half a second for done
    // without making it, which would hide the refusal; this 1314 is Wine's
    // own answer under Wine, the system's under Windows.
    const std::uint64_t before = Now();
    const FILETIME now = platform::MakeFileTime(before);
    const FILETIME later = platform::MakeFileTime(before + 3600 * kUnitsPerSecond);
    SYSTEMTIME from{};
    SYSTEMTIME to{};
    ASSERT_TRUE(platform::FileTimeToSystemTime(&now, &from));
    ASSERT_TRUE(platform::FileTimeToSystemTime(&later, &to));

    platform::SetLastError(0);
    EXPECT_FALSE(GetParam().step ? platform::StepSystemTime(&from, &to)
                                 : platform::SetSystemTimeTo(&to));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_PRIVILEGE_NOT_HELD));
    EXPECT_LT(Now() - before, 60 * kUnitsPerSecond);
}

INSTANTIATE_TEST_SUITE_P(Table, SystemClockChange,
                         testing::Values(ChangeCase{"Set", false}, ChangeCase{"Step", true}),
                         test::CaseName());

TEST(SystemClock, ReadsToBelowAMillisecond) {
    // Two readings a moment apart differ by less than the 1 to 16 ms tick of
    // the coarse clock; some pair among many shows it.
    bool fine = false;
    for (int i = 0; i < 1000 && !fine; ++i) {
        const std::uint64_t first = Now();
        const std::uint64_t second = Now();
        fine = second > first && second - first < 10'000;
    }
    EXPECT_TRUE(fine);
}

}  // namespace
