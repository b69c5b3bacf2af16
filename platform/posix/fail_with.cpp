/*
 * Each helper stores a reported number as the last error and returns the failure value, so that a
 * caller can fail in a single return statement.
 */
#include "platform/posix/fail_with.h"

#include <cerrno>
#include <cstdint>

#include "platform/last_error.h"
#include "platform/posix/error_table.h"
#include "platform/system_headers.h"

namespace platform {

bool FailWith(int errorNumber) {
    SetLastError(static_cast<std::uint32_t>(errorNumber));
    return false;
}

bool FailWithErrno() {
    // errno is read and mapped before SetLastError runs, so that call cannot disturb it.
    return FailWith(MapSystemErrno(errno));
}

int FailSocketCallWith(int errnoValue) {
    SetLastError(static_cast<std::uint32_t>(MapSocketErrno(errnoValue)));
    return SOCKET_ERROR;
}

int FailSocketCall() {
    return FailSocketCallWith(errno);
}

}  // namespace platform
