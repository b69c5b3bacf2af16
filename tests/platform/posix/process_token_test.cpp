// Does the Linux process token know the clock privilege alone and refuse as Windows does?
// Linux only: the token here is the process's capability sets; the Windows
// build calls the system's token functions themselves.
#include "platform/process_token.h"

#include <gtest/gtest.h>

#include <linux/capability.h>

#include "platform/last_error.h"
#include "platform/system_headers.h"
#include "tests/support/case_name.h"

namespace {

// The test programs run without CAP_SYS_TIME
// (tests/support/posix/no_clock_privilege.cpp): this process is an account
// that does not hold the clock privilege at all.
// The privilege itself is tested against the kernel in child processes
// (tests/sntp/clock_privilege_test.cpp).

class Token : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(platform::OpenOwnProcessToken(&token)); }
    void TearDown() override { EXPECT_TRUE(platform::CloseProcessToken(token)); }

    static TOKEN_PRIVILEGES Clock(std::uint32_t attributes) {
        return TOKEN_PRIVILEGES{1, {{{CAP_SYS_TIME, 0}, attributes}}};
    }

    HANDLE token = nullptr;
};

TEST(LookupLocalPrivilege, TheClocksPrivilegeIsCapSysTime) {
    LUID luid{1, 1};
    ASSERT_TRUE(platform::LookupLocalPrivilege(SE_SYSTEMTIME_NAME, &luid));
    EXPECT_EQ(luid.LowPart, static_cast<std::uint32_t>(CAP_SYS_TIME));
    EXPECT_EQ(luid.HighPart, 0);
}

TEST(LookupLocalPrivilege, KnowsNoOtherName) {
    const char* const names[] = {"SeShutdownPrivilege", "sesystemtimeprivilege", "", nullptr};
    for (const char* name : names) {
        LUID luid{};
        platform::SetLastError(0);
        EXPECT_FALSE(platform::LookupLocalPrivilege(name, &luid)) << (name ? name : "null");
        EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_NO_SUCH_PRIVILEGE));
    }
}

TEST_F(Token, APrivilegeNotHeldIsNotAssignedAndNoFailure) {
    platform::SetLastError(0);
    EXPECT_TRUE(platform::ApplyTokenPrivileges(token, Clock(SE_PRIVILEGE_ENABLED)));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_NOT_ALL_ASSIGNED));

    platform::SetLastError(1);
    EXPECT_TRUE(platform::ApplyTokenPrivileges(token, Clock(0)));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_SUCCESS));
}

struct RefusalCase {
    const char* name;
    TOKEN_PRIVILEGES privileges;
};

class TokenRefusal : public Token, public testing::WithParamInterface<RefusalCase> {};

TEST_P(TokenRefusal, IsAnInvalidParameter) {
    platform::SetLastError(0);
    EXPECT_FALSE(platform::ApplyTokenPrivileges(token, GetParam().privileges));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

INSTANTIATE_TEST_SUITE_P(Table, TokenRefusal,
                         testing::Values(RefusalCase{"MoreThanTheRecordHolds",
                                                     {2, {{{CAP_SYS_TIME, 0}, 0}}}},
                                         RefusalCase{"UnknownCapability", {1, {{{4096, 0}, 0}}}},
                                         RefusalCase{"HighPartSet", {1, {{{CAP_SYS_TIME, 1}, 0}}}}),
                         test::CaseName());

TEST(ApplyTokenPrivileges, NeedsAnOpenToken) {
    platform::SetLastError(0);
    EXPECT_FALSE(platform::ApplyTokenPrivileges(nullptr, TOKEN_PRIVILEGES{}));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

// The token is a handle of its own, never any other pointer.
TEST(ProcessToken, TakesNoOtherHandle) {
    int other = 0;
    platform::SetLastError(0);
    EXPECT_FALSE(platform::ApplyTokenPrivileges(&other, TOKEN_PRIVILEGES{}));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
    platform::SetLastError(0);
    EXPECT_FALSE(platform::CloseProcessToken(&other));
    EXPECT_EQ(platform::GetLastError(), static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
}

}  // namespace
