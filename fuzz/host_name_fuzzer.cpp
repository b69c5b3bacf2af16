// Feeds: any host text, service text, port, socket type, family and local
// bind address into the socket class's operations that take a host name
// (ConnectToHost, ConnectToHostTimed, ConnectByName, SendToHost, OpenBound
// and BindToLocalAddress). Checks that each either returns or throws a
// CWSocketException with a non-zero code; that a connection made is to an
// address that has a numeric text (but a datagram socket's to port 0, which
// Linux names no peer for); that a datagram sent to a host left whole;
// and that every socket and address list is released (LeakSanitizer,
// descriptors counted). Runs only in a network namespace of loopback alone.
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/loopback_only.h"
#include "platform/system_headers.h"
#include "socket/socket.h"

namespace {

using fuzz::Check;

int OpenDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    int count = 0;
    while (readdir(folder) != nullptr) {
        ++count;
    }
    closedir(folder);
    return count;
}

// Returns false when the operation threw, whose code must then say why.
template <typename Operation>
bool Attempt(Operation operation) {
    try {
        operation();
        return true;
    } catch (const CWSocketException& failure) {
        Check(failure.errorCode != 0);
        return false;
    }
}

void CheckConnected(CWSocket& s) {
    Check(s.IsOpen());
    try {
        s.PeerAddressText(nullptr, NI_NUMERICHOST);
    } catch (const CWSocketException& failure) {
        // Linux connects a datagram socket to port 0 (glibc reads a numeric
        // service of more than 16 bits modulo 2^16) and then names no peer.
        int type = 0;
        int length = sizeof type;
        s.GetOption(SO_TYPE, &type, &length, SOL_SOCKET);
        Check(failure.errorCode == WSAENOTCONN && type == SOCK_DGRAM);
    }
}

constexpr int kTypes[] = {SOCK_DGRAM, SOCK_STREAM, 0, SOCK_RAW};
constexpr int kFamilies[] = {AF_UNSPEC, AF_INET, AF_INET6, AF_UNIX};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::RequireLoopbackOnly((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int before = OpenDescriptors();
    {
        fuzz::Input input({data, size});
        const std::uint8_t choice = input.Byte();
        const int type = kTypes[choice & 3];
        const int family = kFamilies[choice >> 2 & 3];
        const auto port = static_cast<std::uint32_t>(input.Number(4));
        const std::string host = input.Text(255);
        const std::string service = input.Text(32);
        const std::string local = input.Text(64);

        CWSocket s;
        s.bindAddress = local;
        switch (choice >> 4 & 7) {
            case 0:
                if (Attempt([&] { s.ConnectToHost(host.c_str(), port, type, family, 0); })) {
                    CheckConnected(s);
                }
                break;
            case 1:
                if (Attempt(
                        [&] { s.ConnectToHost(host.c_str(), service.c_str(), type, family, 0); })) {
                    CheckConnected(s);
                }
                break;
            case 2:
                // Loopback refuses or answers at once; the time-out bounds the rest.
                if (Attempt([&] {
                        s.ConnectToHostTimed(host.c_str(), service.c_str(), 100, true, type);
                    })) {
                    CheckConnected(s);
                }
                break;
            case 3:
                if (Attempt([&] { s.Open((choice & 1) != 0, (choice & 2) != 0); }) &&
                    Attempt([&] { s.ConnectByName(host.c_str(), service.c_str()); })) {
                    CheckConnected(s);
                }
                break;
            case 4: {
                const std::string datagram = service;
                int sent = -1;
                if (Attempt([&] { s.Open(true, (choice & 2) != 0); }) && Attempt([&] {
                        sent = s.SendToHost(datagram.data(), static_cast<int>(datagram.size()),
                                            port, host.c_str(), 0);
                    })) {
                    Check(sent == static_cast<int>(datagram.size()));
                }
                break;
            }
            case 5:
                if (Attempt([&] { s.OpenBound(port, type, family); })) {
                    Check(s.IsOpen());
                }
                break;
            default:
                if (Attempt([&] { s.Open(type == SOCK_DGRAM, family == AF_INET6); })) {
                    Attempt([&] { s.BindToLocalAddress(service.c_str()); });
                }
                break;
        }
    }
    Check(OpenDescriptors() == before);
    return 0;
}
