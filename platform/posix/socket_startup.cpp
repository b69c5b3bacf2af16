#include "platform/socket_startup.h"

#include "platform/last_error.h"
#include "platform/system_headers.h"

namespace platform {

bool StartSockets(std::uint16_t version) {
    // The one refusal of Winsock's that does not depend on the machine.
    if ((version & 0xFF) == 0) {
        SetLastError(WSAVERNOTSUPPORTED);
        return false;
    }
    return true;
}

}  // namespace platform
