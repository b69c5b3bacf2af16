#pragma once

namespace platform {

// Least privilege for a program that may carry the right to set the clock as
// a file capability. Each returns false on failure, with the reason in the
// last error (last_error.h).

// Once the command line is known: keeps, held but disabled, only the right
// to set the clock, and only when `clockNeeded` and the process holds it;
// every other privilege is given up for good, root's as well.
bool KeepOnlyClockPrivilege(bool clockNeeded);

// After the clock step, however it went: gives up the right to set the
// clock for good, so that nothing the process does later can use it.
bool GiveUpClockPrivilege();

}  // namespace platform
