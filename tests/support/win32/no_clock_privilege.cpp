// Linked into every Windows test program: before any test runs, the program
// removes the clock privilege from its token for good, so that no test,
// mistaken or not, can move the clock of the machine it runs on; Windows then
// refuses SetSystemTime with 1314, as it does to an account without it.
// Debian 12's Wine gives that answer itself for a change of half a second or
// more and makes no clock-setting system call; a Wine build that made one would meet
// the wrapper's user namespace, which does not own the clock.
#include <cstdio>
#include <cstdlib>

#include "platform/system_headers.h"

namespace {

bool RemoveTheClockPrivilege() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) == 0) {
        return false;
    }
    TOKEN_PRIVILEGES removed{};
    removed.PrivilegeCount = 1;
    removed.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    bool done =
        LookupPrivilegeValueA(nullptr, SE_SYSTEMTIME_NAME, &removed.Privileges[0].Luid) != 0 &&
        AdjustTokenPrivileges(token, FALSE, &removed, 0, nullptr, nullptr) != 0;
    // A token that never held it reports ERROR_NOT_ALL_ASSIGNED: nothing to remove.
    CloseHandle(token);
    return done;
}

[[maybe_unused]] const bool clockGivenUp = [] {
    if (!RemoveTheClockPrivilege()) {
        std::fputs("cannot remove SeSystemtimePrivilege; no test runs with the clock privilege\n",
                   stderr);
        std::abort();
    }
    return true;
}();

}  // namespace
