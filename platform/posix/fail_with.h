#pragma once

// How a call of ours reports that it failed: it leaves the reason as the
// calling thread's last error, in the one reported numbering, and returns its
// failure value. Each failing call comes here right after the system call
// failed, before anything else can change errno.
namespace platform {

// For calls that return false on failure: `errorNumber` is already a reported
// number (ERROR_*).
bool FailWith(int errorNumber);

// As FailWith, for errno after a failed clock or privilege call.
bool FailWithErrno();

// For the socket calls, which return SOCKET_ERROR on failure: `errnoValue` is
// the errno that the call failed with, or the one that Linux would have given
// for a failure that this layer finds before the system does.
int FailSocketCallWith(int errnoValue);

// As FailSocketCallWith, for errno as the failed socket call left it.
int FailSocketCall();

}  // namespace platform
