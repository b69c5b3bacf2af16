#pragma once

// Resolving a name and trying each resolved entry in turn: what every
// operation that takes a host name shares. The resolution throws the
// resolver's own result; the walk keeps the error of the last failed attempt.
#include "platform/sockets.h"
#include "socket/socket_exception.h"

namespace resolution {

// A resolver failure is thrown as the resolver's result.
platform::AddressList ResolveOrThrow(const char* host, const char* service, const addrinfo& hints);

// Runs `attempt` on each entry in list order until one returns. Only a
// CWSocketException counts as a failed attempt; when every entry failed the
// last attempt's code is thrown (0, so the thread's last socket error, for an
// empty list).
template <typename Attempt>
void TryEachEntry(const platform::AddressList& list, Attempt attempt) {
    int lastError = 0;
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        try {
            attempt(*entry);
            return;
        } catch (const CWSocketException& failed) {
            lastError = failed.errorCode;
        }
    }
    ThrowSocketError(lastError);
}

}  // namespace resolution
