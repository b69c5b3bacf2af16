#include <string>

#include "platform/system_headers.h"
#include "socket/address_record.h"
#include "socket/resolution.h"
#include "socket/socket.h"

void CWSocket::OpenBound(std::uint32_t port, int socketType, int family) {
    if (!bindAddress.empty()) {
        addrinfo hints{};
        hints.ai_flags = AI_PASSIVE;
        // The full port text goes to the resolver, which judges it.
        const platform::AddressList local =
            resolution::ResolveOrThrow(bindAddress.c_str(), std::to_string(port).c_str(), hints);
        // The first entry alone decides the family; `family` plays no part here.
        Open(socketType, 0, local->ai_family);
        Bind(local->ai_addr, static_cast<int>(local->ai_addrlen));
        return;
    }
    // Only the low 16 bits of `port` fit the record's port field.
    const std::uint16_t portField = platform::HostToNetwork16(static_cast<std::uint16_t>(port));
    switch (family) {
        case AF_INET: {
            sockaddr_in wildcard{};
            wildcard.sin_family = AF_INET;
            wildcard.sin_port = portField;
            wildcard.sin_addr.s_addr = platform::HostToNetwork32(INADDR_ANY);
            Open(socketType, 0, AF_INET);
            Bind(AsAddress(wildcard), sizeof wildcard);
            return;
        }
        case AF_INET6: {
            sockaddr_in6 wildcard{};  // all-zero address, flow information and scope
            wildcard.sin6_family = AF_INET6;
            wildcard.sin6_port = portField;
            Open(socketType, 0, AF_INET6);
            Bind(AsAddress(wildcard), sizeof wildcard);
            return;
        }
        default:
            // No wildcard to bind to: the caller would otherwise go on without
            // the bound socket it asked for.
            ThrowError(WSAEAFNOSUPPORT);
    }
}

void CWSocket::Listen(int backlog) {
    CheckResult(platform::ListenOnSocket(handle, backlog));
}

void CWSocket::Accept(CWSocket& target, sockaddr* address, int* addressLength) {
    target.Attach(CheckHandle(platform::AcceptOnSocket(handle, address, addressLength)));
}
