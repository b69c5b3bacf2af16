#pragma once

// What the operations that resolve a name share: the resolution that throws
// the resolver's result, and the walk over the entries that keeps the error
// of the last failed attempt.
#include "platform/sockets.h"
#include "socket/socket.h"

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
    CWSocket::ThrowError(lastError);
}

template <typename Record>
const sockaddr* AsAddress(const Record& record) {
    return reinterpret_cast<const sockaddr*>(&record);
}

template <typename Record>
sockaddr* AsAddress(Record& record) {
    return reinterpret_cast<sockaddr*>(&record);
}
