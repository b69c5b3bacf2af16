// Are raw records and sockets named as text as the system names them, failures with reasons?
// Linux only: raw sockets, AF_UNIX records and names from a namespace's hosts
// file; ../address_text_test.cpp holds what both systems share.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "socket/socket.h"
#include "tests/support/case_name.h"
#include "tests/support/sockets.h"
#include "tests/support/test_hosts.h"

namespace {

using test::ErrorOf;

// No 16-bit port can equal this value, so a test can tell a port that was written, even 0, from
// one that a failed call left alone.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// A record in a 128-byte buffer, its port field given as the two bytes that
// follow the family.
sockaddr_storage Record(int family, const char* numeric, std::uint8_t portHigh,
                        std::uint8_t portLow) {
    // Zeroing also clears the IPv6 flow and scope fields, which no line below sets; the text is
    // compared whole, so a stray scope could change it.
    sockaddr_storage record{};
    record.ss_family = static_cast<sa_family_t>(family);
    // The address starts at byte 4 of an IPv4 record and at byte 8 of an IPv6 one, hence the
    // choice by family.
    void* address = family == AF_INET6
                        ? static_cast<void*>(&reinterpret_cast<sockaddr_in6&>(record).sin6_addr)
                        : static_cast<void*>(&reinterpret_cast<sockaddr_in&>(record).sin_addr);
    // Only 1 means the text was converted. A fatal ASSERT_EQ cannot be used here, because it needs
    // a function that returns void.
    EXPECT_EQ(inet_pton(family, numeric, address), 1) << numeric;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    // Both record types keep the port in bytes 2 and 3, high byte first, so 0x1F then 0x90 is
    // 0x1F90, or 8080. Writing the bytes by hand keeps the expected port independent of any
    // byte-order helper.
    bytes[2] = portHigh;
    bytes[3] = portLow;
    return record;
}

// The result points into the caller's record, which must outlive its use.
const sockaddr* Raw(const sockaddr_storage& record) {
    return reinterpret_cast<const sockaddr*>(&record);
}

// The numeric text is both the input to Record and the host text expected back, so it must be in
// the form the system prints. The expected port is written out separately from its two bytes.
struct RecordCase {
    const char* name;
    int family;
    const char* numeric;
    std::uint8_t portHigh;
    std::uint8_t portLow;
    std::uint32_t port;

    friend void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }
};

class RecordText : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordText, GivesTheNumericHostAndThePortInHostOrder) {
    const RecordCase& c = GetParam();
    const sockaddr_storage record = Record(c.family, c.numeric, c.portHigh, c.portLow);
    std::uint32_t port = kUntouched;
    EXPECT_EQ(CWSocket::AddressText(Raw(record), NI_NUMERICHOST, &port), c.numeric);
    EXPECT_EQ(port, c.port);
    // The whole 128-byte buffer is a good length for either family.
    port = kUntouched;
    // The port was reset first; otherwise the value left by the call above would satisfy the next
    // check.
    EXPECT_EQ(CWSocket::AddressTextOfLength(Raw(record), sizeof record, NI_NUMERICHOST, &port),
              c.numeric);
    EXPECT_EQ(port, c.port);
    // A caller that does not want the port may pass null and still gets the host.
    EXPECT_EQ(CWSocket::AddressText(Raw(record), NI_NUMERICHOST, nullptr), c.numeric);
}

// Bytes 0x00, 0x7B give 123, while swapped they would give 31488. 65535 reads the same either way
// and checks the top of the range. The mapped address has port 0, which shows that a zero is
// written over the marker too.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordText,
    testing::Values(RecordCase{"Ipv4", AF_INET, "192.0.2.7", 0x00, 0x7B, 123},
                    RecordCase{"Ipv6", AF_INET6, "2001:db8::7", 0x1F, 0x90, 8080},
                    RecordCase{"HighestPort", AF_INET, "127.0.0.1", 0xFF, 0xFF, 65535},
                    RecordCase{"MappedIpv4", AF_INET6, "::ffff:192.0.2.7", 0x00, 0x00, 0}),
    test::CaseName());

TEST(AddressText, RefusesAFamilyOtherThanIpv4OrIpv6WithoutConverting) {
    sockaddr_storage local{};
    local.ss_family = AF_UNIX;
    std::uint32_t port = kUntouched;
    // glibc's getnameinfo would name this record "localhost"; Winsock's
    // refuses it, and so does the call under the class.
    EXPECT_EQ(ErrorOf([&] {
                  CWSocket::AddressTextOfLength(Raw(local), sizeof(sockaddr_un), NI_NUMERICHOST,
                                                &port);
              }),
              10047);
    EXPECT_EQ(port, kUntouched);
    // The form without a length has to refuse the family as well, and also leave the port alone.
    EXPECT_EQ(ErrorOf([&] { CWSocket::AddressText(Raw(local), NI_NUMERICHOST, &port); }), 10047);
    EXPECT_EQ(port, kUntouched);
}

TEST(AddressText, AFailedConversionCarriesTheReasonTheCallGave) {
    sockaddr_storage unknown{};
    unknown.ss_family = 12345;
    std::uint32_t port = kUntouched;
    platform::WSASetLastError(4242);  // not the reason: the failed call leaves its own
    EXPECT_EQ(ErrorOf([&] {
                  // The length covers the whole buffer, so the family is the only thing wrong with
                  // the record.
                  CWSocket::AddressTextOfLength(Raw(unknown), sizeof unknown, NI_NUMERICHOST,
                                                &port);
              }),
              10047);
    EXPECT_EQ(port, kUntouched);
}

class SocketAddressText : public testing::TestWithParam<test::FamilyCase> {
  protected:
    int Family() const { return GetParam().family; }
    bool Ipv6() const { return Family() == AF_INET6; }
};

TEST_P(SocketAddressText, NamesBothEndsOfAConnection) {
    // Nothing accepts the connection: the kernel completes it from the listener's queue, which is
    // enough for both ends to have addresses.
    const test::Descriptor listener = test::LoopbackListener(Family());
    const test::Endpoint server = test::LocalEndpoint(listener.Get());
    CWSocket s;
    s.Open(false, Ipv6());
    s.Connect(server.Address(), server.length);
    std::uint32_t port = kUntouched;
    EXPECT_EQ(s.PeerAddressText(&port, NI_NUMERICHOST), GetParam().loopback);
    EXPECT_EQ(port, server.Port());
    EXPECT_EQ(s.LocalAddressText(&port, NI_NUMERICHOST), GetParam().loopback);
    // The system chose this end's port during Connect, so the expected number is read back from
    // the descriptor.
    EXPECT_EQ(port, test::LocalEndpoint(s.Handle()).Port());
}

TEST_P(SocketAddressText, ASocketWithoutAPeerThrowsAndLeavesThePort) {
    CWSocket s;
    // A datagram socket that was never connected has no peer to name.
    s.Open(true, Ipv6());
    std::uint32_t port = kUntouched;
    EXPECT_EQ(ErrorOf([&] { s.PeerAddressText(&port, NI_NUMERICHOST); }), 10057);
    EXPECT_EQ(port, kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Loopback, SocketAddressText, test::kLoopbackFamilies, test::CaseName());

// A receiver of ours and a raw sender on loopback.
class DatagramSender : public testing::TestWithParam<test::FamilyCase> {
  protected:
    // Binding must come before Send, which asks the receiver's descriptor for the port it was
    // given.
    void SetUp() override {
        receiver.Open(true, GetParam().family == AF_INET6);
        const test::Endpoint here = test::LoopbackEndpoint(GetParam().family);
        receiver.Bind(here.Address(), here.length);
    }

    // A failed assertion here ends only this helper; the calling test goes on to its receive.
    void Send(const char* data, std::size_t length) const {
        const test::Endpoint to = test::LocalEndpoint(receiver.Handle());
        ASSERT_EQ(
            sendto(sender.Get(), data, length, 0, to.Address(), static_cast<socklen_t>(to.length)),
            static_cast<ssize_t>(length));
    }

    CWSocket receiver;
    const test::Descriptor sender = test::LoopbackSocket(GetParam().family, SOCK_DGRAM);
    // Initialised from sender, so it must stay declared after it.
    const test::Endpoint senderEnd = test::LocalEndpoint(sender.Get());
};

TEST_P(DatagramSender, OfAnEmptyDatagramIsStillNamed) {
    Send("", 0);
    char buffer[8];
    // Old text in the string shows that the call replaces it rather than appending or leaving it.
    std::string senderText = "a longer text that was there before";
    std::uint32_t port = kUntouched;
    // Zero is the size of the datagram here, not a sign of failure, so the sender must still be
    // filled in.
    EXPECT_EQ(receiver.ReceiveFromText(buffer, sizeof buffer, senderText, &port, 0, NI_NUMERICHOST),
              0);
    EXPECT_EQ(senderText, GetParam().loopback);
    EXPECT_EQ(port, senderEnd.Port());
}

TEST_P(DatagramSender, RecordIsReportedWithTheSizeWritten) {
    // 128 bytes hold either family's record; 4 bytes hold just the family and the port, so the
    // record is cut.
    for (const int room : {128, 4}) {
        SCOPED_TRACE(room);
        // Each pass needs its own datagram, since receiving one removes it from the queue.
        Send("abc", 3);
        sockaddr_storage from{};
        // On entry this is the room offered, on return the size written: an IPv4 record of 16
        // bytes gives 16 for a room of 128 and 4 for a room of 4.
        int length = room;
        char buffer[8];
        EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, reinterpret_cast<sockaddr*>(&from),
                                       &length, 0),
                  3);
        // Never more than the room, though Linux reports the whole record's size.
        EXPECT_EQ(length, std::min(room, senderEnd.length));
        // The family takes the first two bytes, so it survives even the cut to 4.
        EXPECT_EQ(from.ss_family, GetParam().family);
    }
}

INSTANTIATE_TEST_SUITE_P(Loopback, DatagramSender, test::kLoopbackFamilies, test::CaseName());

// Looking names up needs a hosts file of our own.
class AddressTextByName : public test::InTestHostsOnly {};

TEST_F(AddressTextByName, TheNameFlagsReachTheCall) {
    const sockaddr_storage known = Record(AF_INET, "127.0.0.1", 0, 123);
    EXPECT_EQ(CWSocket::AddressText(Raw(known), 0, nullptr), "dual.test");
    // The record is the same as in the line before, so only the flag can account for the number in
    // place of the name.
    EXPECT_EQ(CWSocket::AddressText(Raw(known), NI_NUMERICHOST, nullptr), "127.0.0.1");
    const sockaddr_storage unknown = Record(AF_INET, "192.0.2.7", 0, 123);
    std::uint32_t port = kUntouched;
    // Without NI_NAMEREQD an address that has no name would come back as its number; the flag
    // turns that into an error.
    EXPECT_EQ(ErrorOf([&] { CWSocket::AddressText(Raw(unknown), NI_NAMEREQD, &port); }), 11001);
    EXPECT_EQ(port, kUntouched);
}

TEST(AddressText, NamesInTestHosts) {
    // The pattern selects the fixture above by name, so renaming the fixture means changing it
    // here too.
    test::ExpectPassingInTestHosts("AddressTextByName.*");
}

}  // namespace
