#include "sntp/ntp_query_client.h"

#include "platform/last_error.h"

CNtpQueryClient::~CNtpQueryClient() {
    if (tokenHandle != nullptr) {
        ReleaseClockPrivilege();
    }
}

bool CNtpQueryClient::AcquireClockPrivilege() {
    // A second acquisition must not lose the token of the first.
    if (tokenHandle != nullptr) {
        ReleaseClockPrivilege();
    }
    if (!platform::OpenOwnProcessToken(&tokenHandle)) {
        tokenHandle = nullptr;
        return false;
    }
    tokenPrivileges = TOKEN_PRIVILEGES{};
    if (!platform::LookupLocalPrivilege(SE_SYSTEMTIME_NAME, &tokenPrivileges.Privileges[0].Luid)) {
        CloseToken();
        return false;
    }
    tokenPrivileges.PrivilegeCount = 1;
    tokenPrivileges.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
    // Success is the call's result alone: a privilege that the account does
    // not hold is reported only in the last error, and setting the clock will
    // say so in its own way.
    if (!platform::ApplyTokenPrivileges(tokenHandle, tokenPrivileges)) {
        CloseToken();
        return false;
    }
    return true;
}

bool CNtpQueryClient::ReleaseClockPrivilege() {
    // Windows declares the bit as a signed long; its complement must not be.
    tokenPrivileges.Privileges[0].Attributes &= ~static_cast<std::uint32_t>(SE_PRIVILEGE_ENABLED);
    const bool disabled = platform::ApplyTokenPrivileges(tokenHandle, tokenPrivileges);
    CloseToken();
    return disabled;
}

template <typename Change>
bool CNtpQueryClient::ChangeClock(bool enablePrivilege, Change change) {
    if (enablePrivilege && !AcquireClockPrivilege()) {
        return false;
    }
    const bool changed = change();
    // The release sets the last error of its own; the caller needs the reason
    // why the clock was not changed.
    const std::uint32_t reason = platform::GetLastError();
    if (enablePrivilege) {
        ReleaseClockPrivilege();
    }
    if (!changed) {
        platform::SetLastError(reason);
    }
    return changed;
}

bool CNtpQueryClient::ApplySystemTime(const SYSTEMTIME& systemTime, bool enablePrivilege) {
    return ChangeClock(enablePrivilege, [&] { return platform::SetSystemTimeTo(&systemTime); });
}

bool CNtpQueryClient::StepSystemTime(const SYSTEMTIME& from, const SYSTEMTIME& to,
                                     bool enablePrivilege) {
    return ChangeClock(enablePrivilege, [&] { return platform::StepSystemTime(&from, &to); });
}

void CNtpQueryClient::CloseToken() {
    platform::CloseProcessToken(tokenHandle);  // nothing to be done if it fails
    tokenHandle = nullptr;
}
