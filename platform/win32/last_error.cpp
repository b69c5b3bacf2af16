/*
 * Forwards to Windows' per-thread last error; without `::` each function would call itself.
 */
#include "platform/last_error.h"

#include "platform/system_headers.h"

namespace platform {

std::uint32_t GetLastError() {
    return ::GetLastError();
}

void SetLastError(std::uint32_t errorNumber) {
    ::SetLastError(errorNumber);
}

}  // namespace platform
