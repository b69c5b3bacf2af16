// Is the request's transmit field a fresh random cookie in every request, on both systems?
// The request's transmit field as it leaves on the wire, read by a loopback
// socket that never answers, on both systems: the Windows build draws its
// random bytes from another source.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sockets.h"
#include "platform/system_headers.h"
#include "sntp/ntp_packet.h"
#include "sntp/ntp_query_client.h"
#include "tests/support/error_of.h"
#include "tests/support/platform_loopback.h"

namespace {

constexpr int kRequests = 32;
constexpr int kBits = 64;
constexpr int kByteBits = 8;

// The transmit field of each of `count` requests, as the 64 bits on the
// wire (byte 40's top bit is bit 63), each request left unanswered.
std::vector<std::uint64_t> TransmitFieldsOnTheWire(int count) {
    const test::BoundSocket peer(AF_INET, SOCK_DGRAM);
    const std::uint16_t port = peer.Local().Port();
    std::vector<std::uint64_t> fields;
    for (int i = 0; i < count; ++i) {
        CNtpQueryClient client;
        client.timeoutMs = 20;
        NtpQueryResult result{};
        EXPECT_EQ(test::ErrorOf([&] { client.Query("127.0.0.1", result, port); }), WSAETIMEDOUT);

        std::array<std::uint8_t, 100> request{};
        if (platform::WaitForSocket(peer.Handle(), platform::Readiness::Readable, 2000) != 1) {
            ADD_FAILURE() << "request " << i << " never arrived";
            break;
        }
        const int received = platform::ReceiveOnSocket(peer.Handle(), request.data(),
                                                       static_cast<int>(request.size()), 0);
        EXPECT_EQ(received, static_cast<int>(ntp::kHeaderSize));
        std::uint64_t field = 0;
        for (std::size_t at = ntp::kTransmitOffset; at < ntp::kTransmitOffset + 8; ++at) {
            field = (field << 8) | request[at];
        }
        fields.push_back(field);
    }
    return fields;
}

std::uint64_t Window(std::uint64_t field, int lowBit) {
    return (field >> lowBit) & 0xFF;
}

// Each of the 64 bits is 0 in some request and 1 in another. Every bit of
// a truly random field is one value in all 32 requests with chance 2 * 2^-32,
// so this fails for no fault about 64 * 2 * 2^-32 = 3e-8 of the time. A
// cookie drawn from 4 bytes leaves the seconds word at zero (2^32 to guess,
// not 2^64), and a wrong shift while packing the bytes leaves bits that no
// byte reaches constant: each shows here as a bit that never changes.
TEST(RequestCookie, EveryOneOfItsSixtyFourBitsTakesBothValues) {
    const std::vector<std::uint64_t> fields = TransmitFieldsOnTheWire(kRequests);
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(kRequests));
    std::uint64_t seenOne = 0;
    std::uint64_t seenZero = 0;
    for (const std::uint64_t field : fields) {
        seenOne |= field;
        seenZero |= ~field;
    }
    for (int bit = 0; bit < kBits; ++bit) {
        const std::uint64_t mask = std::uint64_t{1} << bit;
        EXPECT_TRUE((seenOne & mask) != 0 && (seenZero & mask) != 0)
            << "bit " << bit << " of the transmit field is always "
            << ((seenOne & mask) != 0 ? 1 : 0);
    }
}

// A byte used twice (one random byte packed into two places, another left
// out) still sets every bit both ways; it shows as two byte-wide stretches of
// the field, at any distance, that agree in every request. Two stretches of a
// random field agree in one request with chance 2^-8, in all 32 with 2^-256.
TEST(RequestCookie, NoTwoOfItsByteWideStretchesAgreeInEveryRequest) {
    const std::vector<std::uint64_t> fields = TransmitFieldsOnTheWire(kRequests);
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(kRequests));
    for (int low = 0; low + kByteBits <= kBits; ++low) {
        for (int other = low + 1; other + kByteBits <= kBits; ++other) {
            bool agreeEverywhere = true;
            for (const std::uint64_t field : fields) {
                agreeEverywhere = agreeEverywhere && Window(field, low) == Window(field, other);
            }
            EXPECT_FALSE(agreeEverywhere)
                << "bits " << low << ".." << low + kByteBits - 1 << " always equal bits " << other
                << ".." << other + kByteBits - 1;
        }
    }
}

}  // namespace
