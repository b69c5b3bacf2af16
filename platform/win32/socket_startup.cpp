#include "platform/socket_startup.h"

#include "platform/last_error.h"
#include "platform/system_headers.h"

namespace platform {

bool StartSockets(std::uint16_t version) {
    // Winsock stays started until the process ends, which releases it.
    WSADATA details{};
    if (const int failure = WSAStartup(version, &details)) {
        // WSAStartup returns its reason; the thread's last error is not set.
        SetLastError(static_cast<DWORD>(failure));
        return false;
    }
    return true;
}

}  // namespace platform
