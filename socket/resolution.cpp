/*
 * Resolves names for the socket operations; a nonzero resolver result is thrown, so callers handle
 * only success.
 */
#include "socket/resolution.h"

namespace resolution {

platform::AddressList ResolveOrThrow(const char* host, const char* service, const addrinfo& hints) {
    platform::AddressList list;
    if (const int result = platform::ResolveAddress(host, service, hints, list)) {
        ThrowSocketError(result);
    }
    return list;
}

}  // namespace resolution
