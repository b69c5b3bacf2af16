/*
 * Holds the socket version to request, which a scoped object overrides and later restores.
 */
#include "platform/socket_startup.h"

namespace platform {
namespace {
// Not atomic, so no other thread may read during a replacement's write.
std::uint16_t versionAskedFor = kSocketVersion;
}

std::uint16_t SocketVersionAskedFor() {
    return versionAskedFor;
}

SocketVersionReplacement::SocketVersionReplacement(std::uint16_t version)
    : previous(versionAskedFor) {
    versionAskedFor = version;
}

SocketVersionReplacement::~SocketVersionReplacement() {
    versionAskedFor = previous;
}

}  // namespace platform
