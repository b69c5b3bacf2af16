#pragma once

#include "platform/sockets.h"

// A family's own address record (sockaddr_in, sockaddr_in6, sockaddr_storage)
// seen as the generic record that the socket calls take.
template <typename Record>
const sockaddr* AsAddress(const Record& record) {
    return reinterpret_cast<const sockaddr*>(&record);
}

template <typename Record>
sockaddr* AsAddress(Record& record) {
    return reinterpret_cast<sockaddr*>(&record);
}
