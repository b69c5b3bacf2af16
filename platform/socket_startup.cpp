/*
 * Starts the socket layer at a file-local version that a scoped object can override.
 */
#include "platform/socket_startup.h"

#include "platform/app_framework.h"

namespace platform {
namespace {
std::uint16_t versionAskedFor = kSocketVersion;
}

SocketVersionReplacement::SocketVersionReplacement(std::uint16_t version)
    : previous(versionAskedFor) {
    versionAskedFor = version;
}

SocketVersionReplacement::~SocketVersionReplacement() {
    // Nested replacements must end in reverse order, as each restores what it found.
    versionAskedFor = previous;
}

}  // namespace platform

bool AfxSocketInit() {
    return platform::StartSockets(platform::versionAskedFor);
}
