// Are connections, bound sockets and datagram senders named as text alike on both systems?
// Addresses as text, bound sockets and datagrams to a host name, on loopback,
// on both systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system_headers.h"
#include "socket/socket.h"
#include "tests/socket/stream_to_listener.h"
#include "tests/support/case_name.h"
#include "tests/support/error_of.h"
#include "tests/support/platform_loopback.h"

namespace {

using test::ErrorOf;

// Checks the socket class's address-to-text calls on real loopback sockets, once for each row of
// Family, against the literal texts in that row. Ports come back through a pointer, so where a
// test must tell a written port from one left alone it presets kUntouched, which lies above 65535
// and so can't be a port. The last test needs no socket: it passes a record built by hand.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

struct Family {
    const char* name;
    int family;
    const char* loopback;  // its numeric text
    const char* wildcard;

    // GoogleTest finds this by argument-dependent lookup and names the row in its messages instead
    // of dumping the struct's bytes.
    friend void PrintTo(const Family& f, std::ostream* out) { *out << f.name; }
};

class TextOnLoopback : public testing::TestWithParam<Family> {
  protected:
    int FamilyOf() const { return GetParam().family; }
};

TEST_P(TextOnLoopback, BothEndsOfAConnectionAreNamed) {
    test::StreamToListener stream(FamilyOf());
    std::uint32_t port = kUntouched;
    EXPECT_EQ(stream.client.PeerAddressText(&port, NI_NUMERICHOST), GetParam().loopback);
    EXPECT_EQ(port, stream.address.Port());
    // Preset again, or the peer's port left from the call above would satisfy both checks below.
    port = kUntouched;
    EXPECT_EQ(stream.client.LocalAddressText(&port, NI_NUMERICHOST), GetParam().loopback);
    EXPECT_NE(port, 0u);
    EXPECT_NE(port, kUntouched);
}

TEST_P(TextOnLoopback, ASocketWithoutAPeerIsNotConnectedAndLeavesThePort) {
    CWSocket s;
    s.Open(SOCK_DGRAM, 0, FamilyOf());
    std::uint32_t port = kUntouched;
    EXPECT_EQ(ErrorOf([&] { s.PeerAddressText(&port, NI_NUMERICHOST); }), WSAENOTCONN);
    EXPECT_EQ(port, kUntouched);
}

TEST_P(TextOnLoopback, ADatagramToTheHostNameArrivesWithItsSenderNamed) {
    CWSocket receiver;
    // Port 0 lets the system choose; the text call below is how the test learns which port to send
    // to.
    receiver.OpenBound(0, SOCK_DGRAM, FamilyOf());
    std::uint32_t receiverPort = 0;
    EXPECT_EQ(receiver.LocalAddressText(&receiverPort, NI_NUMERICHOST), GetParam().wildcard);

    CWSocket sender;
    // Set before OpenBound, which binds: a fixed source address is what lets senderText be
    // compared below.
    sender.bindAddress = GetParam().loopback;
    sender.OpenBound(0, SOCK_DGRAM, FamilyOf());
    std::uint32_t senderPort = 0;
    EXPECT_EQ(sender.LocalAddressText(&senderPort, NI_NUMERICHOST), GetParam().loopback);
    EXPECT_EQ(sender.SendToHost("abc", 3, receiverPort, GetParam().loopback, 0), 3);

    ASSERT_TRUE(receiver.WaitReadable(2000));
    char buffer[8];
    std::string senderText;
    std::uint32_t port = kUntouched;
    EXPECT_EQ(receiver.ReceiveFromText(buffer, sizeof buffer, senderText, &port, 0, NI_NUMERICHOST),
              3);
    // Built from the count, as the received bytes carry no terminating zero.
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(senderText, GetParam().loopback);
    EXPECT_EQ(port, senderPort);
}

INSTANTIATE_TEST_SUITE_P(Families, TextOnLoopback,
                         testing::Values(Family{"Ipv4", AF_INET, "127.0.0.1", "0.0.0.0"},
                                         Family{"Ipv6", AF_INET6, "::1", "::"}),
                         test::CaseName());

TEST(AddressText, OfAFamilyWithoutARecordLengthIsNotSupported) {
    sockaddr_storage record{};
    record.ss_family = AF_UNSPEC;
    std::uint32_t port = kUntouched;
    EXPECT_EQ(ErrorOf([&] {
                  CWSocket::AddressText(reinterpret_cast<const sockaddr*>(&record), NI_NUMERICHOST,
                                        &port);
              }),
              WSAEAFNOSUPPORT);
    // The family has to be refused before any port is written.
    EXPECT_EQ(port, kUntouched);
}

// A record of `family` given as exactly `length` bytes on the heap, so that a
// read past its end is a fault the sanitizers see: the family, the port 123
// and the family's loopback address, cut or padded with zeros to `length`.
std::vector<unsigned char> RecordOfLength(int family, std::size_t length) {
    sockaddr_storage whole{};
    whole.ss_family = static_cast<decltype(whole.ss_family)>(family);
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(whole);
        v4.sin_addr.s_addr = platform::HostToNetwork32(INADDR_LOOPBACK);
    } else if (family == AF_INET6) {
        reinterpret_cast<sockaddr_in6&>(whole).sin6_addr.s6_addr[15] = 1;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(&whole);
    bytes[2] = 0x00;
    bytes[3] = 0x7B;
    std::vector<unsigned char> record(length);
    std::memcpy(record.data(), bytes, std::min(length, sizeof whole));
    return record;
}

struct LengthCase {
    const char* name;
    int family;
    std::size_t length;
    const char* text;  // nullptr: the conversion fails

    friend void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }
};

class AddressTextOfLength : public testing::TestWithParam<LengthCase> {};

TEST_P(AddressTextOfLength, NamesAWholeIpRecordAndNoOtherWithoutReadingPastIt) {
    const LengthCase& c = GetParam();
    const std::vector<unsigned char> record = RecordOfLength(c.family, c.length);
    const auto* address = reinterpret_cast<const sockaddr*>(record.data());
    std::uint32_t port = kUntouched;
    std::string text;
    const int error = ErrorOf([&] {
        text = CWSocket::AddressTextOfLength(address, static_cast<int>(record.size()),
                                             NI_NUMERICHOST, &port);
    });
    if (c.text == nullptr) {
        // The reason that Linux's layer and Wine give for every such record;
        // Windows' documentation names WSAEFAULT for some lengths it finds
        // invalid, which is not measured here.
        EXPECT_EQ(error, WSAEAFNOSUPPORT);
        EXPECT_EQ(port, kUntouched);
        return;
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(port, 123u);
}

INSTANTIATE_TEST_SUITE_P(
    Records, AddressTextOfLength,
    testing::Values(LengthCase{"Ipv4AtItsLength", AF_INET, sizeof(sockaddr_in), "127.0.0.1"},
                    LengthCase{"Ipv6AtItsLength", AF_INET6, sizeof(sockaddr_in6), "::1"},
                    LengthCase{"Ipv4InTheQueryBuffer", AF_INET, sizeof(sockaddr_storage),
                               "127.0.0.1"},
                    LengthCase{"Ipv4OneByteShort", AF_INET, sizeof(sockaddr_in) - 1, nullptr},
                    LengthCase{"Ipv6OneByteShort", AF_INET6, sizeof(sockaddr_in6) - 1, nullptr},
                    LengthCase{"Ipv6OfAnIpv4Length", AF_INET6, sizeof(sockaddr_in), nullptr},
                    LengthCase{"Ipv4FamilyAlone", AF_INET, 2, nullptr},
                    LengthCase{"HalfAFamily", AF_INET, 1, nullptr},
                    // Linux's own call names these, and the port would be read past the
                    // two- and three-byte ones: bytes 2 and 3.
                    LengthCase{"UnixOfTwoBytes", AF_UNIX, 2, nullptr},
                    LengthCase{"UnixOfThreeBytes", AF_UNIX, 3, nullptr},
                    LengthCase{"UnixInTheQueryBuffer", AF_UNIX, sizeof(sockaddr_storage), nullptr},
                    LengthCase{"UnspecifiedFamily", AF_UNSPEC, sizeof(sockaddr_storage), nullptr}),
    test::CaseName());

// The reason is the failed call's own, not what the thread's last socket
// error held before it.
TEST(AddressTextOfLength, ThrowsTheCallsReasonNotAnEarlierError) {
    const std::vector<unsigned char> record = RecordOfLength(AF_UNIX, 2);
    platform::WSASetLastError(4242);
    EXPECT_EQ(ErrorOf([&] {
                  CWSocket::AddressTextOfLength(reinterpret_cast<const sockaddr*>(record.data()), 2,
                                                NI_NUMERICHOST, nullptr);
              }),
              WSAEAFNOSUPPORT);
}

}  // namespace
