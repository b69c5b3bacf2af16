#pragma once

namespace platform {

// Least privilege for a program that may carry the clock privilege as a file
// capability: which privileges the process holds (on Linux its permitted
// set), from its start to the last use of the clock privilege; enabling
// that one around the change is process_token.h's. Each returns false on
// failure, with the reason in the last error (last_error.h).

// Once the command line is known: keeps only the clock privilege, held but
// not enabled, and only when `clockNeeded` and the process holds it; every
// other privilege is given up for good, root's as well.
bool KeepOnlyClockPrivilege(bool clockNeeded);

// Once the run will not step the clock (again): gives up the clock privilege
// for good, so that nothing the process does later can use it.
bool GiveUpClockPrivilege();

}  // namespace platform
