#pragma once

#include "socket/socket.h"
#include "tests/support/endpoint.h"
#include "tests/support/platform_loopback.h"

namespace test {

// A stream of the class under test connected over loopback to a listener
// that has not taken the connection yet: it waits in the listener's queue,
// which holds `backlog` + 1 on Linux.
struct StreamToListener {
    explicit StreamToListener(int family, int backlog = 1) : listener(family, SOCK_STREAM) {
        listener.Listen(backlog);
        address = listener.Local();
        client.Open(SOCK_STREAM, 0, family);
        client.Connect(address.Address(), address.length);
    }

    BoundSocket listener;
    Endpoint address;
    CWSocket client;
};

}  // namespace test
