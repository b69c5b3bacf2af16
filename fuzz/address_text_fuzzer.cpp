// Feeds: any bytes as an address record at any length, and any text as a
// numeric address. Checks that a record converts exactly when it is an IPv4
// or IPv6 record at its full length at least, to the text that inet_ntop
// gives and the port of its bytes 2 and 3; that any other fails with
// WSAEAFNOSUPPORT and leaves the port alone; that AddressText takes the
// length from the family; and that the text of every address that a numeric
// text resolves to resolves again to the same address. Each record lies on
// the heap at its given length, so a read past it is an AddressSanitizer
// report. Names are looked up for half the records, so it runs only in a
// network namespace of loopback alone.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/loopback_only.h"
#include "platform/sockets.h"
#include "socket/socket.h"

namespace {

using fuzz::Check;

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

struct Converted {
    int error = 0;
    std::string text;
    std::uint32_t port = kUntouched;
};

template <typename Conversion>
Converted Convert(Conversion conversion) {
    Converted result;
    try {
        result.text = conversion(&result.port);
    } catch (const CWSocketException& failure) {
        result.error = failure.errorCode;
        Check(result.error != 0);
    }
    return result;
}

// The record's family and length as Winsock takes them.
std::size_t NeededLength(const std::vector<std::uint8_t>& record) {
    if (record.size() < sizeof(sa_family_t)) {
        return 0;
    }
    sa_family_t family = 0;
    std::memcpy(&family, record.data(), sizeof family);
    return family == AF_INET ? sizeof(sockaddr_in) : family == AF_INET6 ? sizeof(sockaddr_in6) : 0;
}

// inet_ntop's text of the record's address, which holds `needed` bytes at least.
std::string NumericText(const std::vector<std::uint8_t>& record, std::size_t needed) {
    char text[INET6_ADDRSTRLEN] = {};
    if (needed == sizeof(sockaddr_in)) {
        sockaddr_in v4{};
        std::memcpy(&v4, record.data(), sizeof v4);
        Check(inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) != nullptr);
    } else {
        sockaddr_in6 v6{};
        std::memcpy(&v6, record.data(), sizeof v6);
        Check(inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) != nullptr);
    }
    return text;
}

void CheckRecord(const std::vector<std::uint8_t>& record, int flags) {
    const auto* address = reinterpret_cast<const sockaddr*>(record.data());
    const Converted ofLength = Convert([&](std::uint32_t* port) {
        return CWSocket::AddressTextOfLength(address, static_cast<int>(record.size()), flags, port);
    });
    const std::size_t needed = NeededLength(record);
    if (needed == 0 || record.size() < needed) {
        Check(ofLength.error == WSAEAFNOSUPPORT);
        Check(ofLength.port == kUntouched);
    } else if (flags == NI_NUMERICHOST) {
        Check(ofLength.error == 0);
        // A link-local IPv6 address names its scope after a %.
        Check(ofLength.text.substr(0, ofLength.text.find('%')) == NumericText(record, needed));
        Check(ofLength.port == (std::uint32_t{record[2]} << 8 | record[3]));
    } else {
        Check(ofLength.error != 0 || ofLength.port == (std::uint32_t{record[2]} << 8 | record[3]));
    }
    if (ofLength.error != 0) {
        Check(ofLength.port == kUntouched);
    }
    // AddressText needs no length, so it may be given only a whole record.
    if (needed != 0 && record.size() >= needed) {
        const Converted text = Convert(
            [&](std::uint32_t* port) { return CWSocket::AddressText(address, flags, port); });
        Check(text.error == ofLength.error && text.text == ofLength.text &&
              text.port == ofLength.port);
    }
}

void CheckNumericText(const std::string& text) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    platform::AddressList list;
    if (platform::ResolveAddress(text.c_str(), nullptr, hints, list) != 0) {
        return;
    }
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        const std::string again = CWSocket::AddressTextOfLength(
            entry->ai_addr, static_cast<int>(entry->ai_addrlen), NI_NUMERICHOST, nullptr);
        platform::AddressList back;
        Check(platform::ResolveAddress(again.c_str(), nullptr, hints, back) == 0);
        Check(back->ai_addrlen == entry->ai_addrlen &&
              std::memcmp(back->ai_addr, entry->ai_addr, entry->ai_addrlen) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::RequireLoopbackOnly((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input({data, size});
    // Numeric only, or a name looked up where numbers cannot be named: a
    // lookup never leaves the hosts file of the namespace the stage makes.
    const int flags = (input.Byte() & 1) != 0 ? NI_NUMERICHOST : NI_NAMEREQD | NI_NOFQDN;
    const std::string text = input.Text(64);
    const std::span<const std::uint8_t> rest = input.Rest();
    CheckRecord(std::vector<std::uint8_t>(rest.begin(), rest.end()), flags);
    CheckNumericText(text);
    return 0;
}
