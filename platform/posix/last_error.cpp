/*
 * Keeps one error number per thread, which reading does not clear.
 */
#include "platform/last_error.h"

namespace platform {
namespace {
// Zero until the thread's first SetLastError.
thread_local std::uint32_t lastError = 0;
}

std::uint32_t GetLastError() {
    return lastError;
}

void SetLastError(std::uint32_t errorNumber) {
    lastError = errorNumber;
}

}  // namespace platform
