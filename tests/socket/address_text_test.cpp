// Are connections, bound sockets and datagram senders named as text alike on both systems?
// Addresses as text, bound sockets and datagrams to a host name, on loopback,
// on both systems.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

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

}  // namespace
