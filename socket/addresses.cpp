/*
 * Turns a nonzero resolver result into a thrown error, so callers receive only successful
 * resolutions.
 */
#include "socket/addresses.h"

platform::AddressList ResolveOrThrow(const char* host, const char* service, const addrinfo& hints) {
    platform::AddressList list;
    if (const int result = platform::ResolveAddress(host, service, hints, list)) {
        CWSocket::ThrowError(result);
    }
    return list;
}
