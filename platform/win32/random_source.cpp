#include "platform/random_source.h"

// bcrypt.h and winternl.h need <windows.h> before them.
#include "platform/system_headers.h"

#include <bcrypt.h>
#include <winternl.h>

#include <algorithm>
#include <limits>

namespace platform {

int FillRandom(std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<ULONG>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max()));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            // The system's own translation into the numbers GetLastError gives.
            return static_cast<int>(RtlNtStatusToDosError(status));
        }
        bytes = bytes.subspan(chunk);
    }
    return 0;
}

}  // namespace platform
