// Are requests built and replies checked and decoded as the protocol says, delay and offset too?
#include "sntp/ntp_reply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/system_headers.h"
#include "sntp/ntp_packet.h"
#include "tests/support/case_name.h"

namespace {

const CNtpTimestamp kSent = CNtpTimestamp::FromParts(0xE93C7F00, 0x1F7CED91);
const CNtpTimestamp kReceive = CNtpTimestamp::FromParts(0xE93C7F01, 0x40000000);
const CNtpTimestamp kTransmit = CNtpTimestamp::FromParts(0xE93C7F01, 0x80000000);

// A well-formed answer to the request that carried kSent.
std::vector<std::uint8_t> Reply(std::size_t size = ntp::kHeaderSize) {
    std::vector<std::uint8_t> reply(std::max(size, ntp::kHeaderSize), 0);
    reply[0] = (0 << 6) | (3 << 3) | 4;
    reply[1] = 2;
    ntp::WriteTimestamp(kSent, std::span(reply).subspan<24, 8>());
    ntp::WriteTimestamp(kReceive, std::span(reply).subspan<32, 8>());
    ntp::WriteTimestamp(kTransmit, std::span(reply).subspan<40, 8>());
    reply.resize(size);
    return reply;
}

TEST(BuildRequest, IsVersion3ClientModeWithTheTransmitTimestampBigEndian) {
    const ntp::Request request = ntp::BuildRequest(kSent);
    std::vector<std::uint8_t> expected(48, 0);
    expected[0] = 0x1B;
    const std::uint8_t stamp[] = {0xE9, 0x3C, 0x7F, 0x00, 0x1F, 0x7C, 0xED, 0x91};
    std::copy(std::begin(stamp), std::end(stamp), expected.begin() + 40);
    EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()), expected);
}

// Values no decoding writes, so that a decoding which writes a field it
// should leave, zeros included, shows.
NtpQueryResult Marked() {
    NtpQueryResult result;
    result.leapIndicator = -7;
    result.stratum = 777;
    result.originateTime = CNtpTimestamp(0x0123456789ABCDEF);
    result.receiveTime = CNtpTimestamp(0x1123456789ABCDEF);
    result.transmitTime = CNtpTimestamp(0x2123456789ABCDEF);
    result.destinationTime = CNtpTimestamp(0x3123456789ABCDEF);
    result.roundTripDelay = -1234.5;
    result.clockOffset = 6789.25;
    return result;
}

TEST(DecodeReply, TakesTheFieldsOfOurAnswer) {
    std::vector<std::uint8_t> reply = Reply(68);
    reply[0] = static_cast<std::uint8_t>((3 << 6) | (4 << 3) | 4);
    reply[1] = 0;
    NtpQueryResult result = Marked();
    ASSERT_EQ(ntp::DecodeReply(reply, kSent, result), ntp::ReplyRefusal::None);
    // Not synchronised and kiss-o'-death are still reported as they are.
    EXPECT_EQ(result.leapIndicator, 3);
    EXPECT_EQ(result.stratum, 0);
    EXPECT_EQ(result.receiveTime, kReceive);
    EXPECT_EQ(result.transmitTime, kTransmit);
    // The echo is our cookie, not a time: T1 and T4 are the query's to set.
    const NtpQueryResult marked = Marked();
    EXPECT_EQ(result.originateTime, marked.originateTime);
    EXPECT_EQ(result.destinationTime, marked.destinationTime);
    EXPECT_EQ(result.roundTripDelay, marked.roundTripDelay);
    EXPECT_EQ(result.clockOffset, marked.clockOffset);
}

struct RefusalCase {
    const char* name;
    std::vector<std::uint8_t> datagram;
    ntp::ReplyRefusal reason;
    int error;
};

std::vector<std::uint8_t> With(std::size_t index, std::uint8_t value,
                               std::vector<std::uint8_t> reply = Reply()) {
    reply[index] = value;
    return reply;
}

std::vector<std::uint8_t> ZeroTransmit() {
    std::vector<std::uint8_t> reply = Reply();
    std::fill(reply.begin() + 40, reply.end(), 0);
    return reply;
}

class Refused : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, NamesTheRuleItBrokeAndLeavesTheResultAlone) {
    NtpQueryResult result = Marked();
    const ntp::ReplyRefusal reason = ntp::DecodeReply(GetParam().datagram, kSent, result);
    EXPECT_EQ(reason, GetParam().reason);
    EXPECT_EQ(ntp::ErrorNumberOf(reason), GetParam().error);
    const NtpQueryResult marked = Marked();
    EXPECT_EQ(result.leapIndicator, marked.leapIndicator);
    EXPECT_EQ(result.stratum, marked.stratum);
    EXPECT_EQ(result.originateTime, marked.originateTime);
    EXPECT_EQ(result.receiveTime, marked.receiveTime);
    EXPECT_EQ(result.transmitTime, marked.transmitTime);
    EXPECT_EQ(result.destinationTime, marked.destinationTime);
    EXPECT_EQ(result.roundTripDelay, marked.roundTripDelay);
    EXPECT_EQ(result.clockOffset, marked.clockOffset);
}

using enum ntp::ReplyRefusal;

// A datagram that breaks two rules is refused for the first of them.
INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    testing::Values(
        RefusalCase{"Empty", {}, Empty, ERROR_GRACEFUL_DISCONNECT},
        RefusalCase{"OneByte", Reply(1), TooShort, ERROR_INVALID_DATA},
        RefusalCase{"OneShortOfAHeader", Reply(47), TooShort, ERROR_INVALID_DATA},
        RefusalCase{"ModeClient", With(0, 0x1B), NotFromServer, ERROR_INVALID_DATA},
        RefusalCase{"ModeBroadcast", With(0, 0x1D), NotFromServer, ERROR_INVALID_DATA},
        RefusalCase{"OriginateLowBitOff", With(31, 0x90), NotOurEcho, ERROR_INVALID_DATA},
        RefusalCase{"OriginateHighBitOff", With(24, 0x69), NotOurEcho, ERROR_INVALID_DATA},
        RefusalCase{"ZeroTransmit", ZeroTransmit(), NoTransmitTime, ERROR_INVALID_DATA},
        RefusalCase{"ModeClientAndNoEcho", With(0, 0x1B, With(31, 0x90)), NotFromServer,
                    ERROR_INVALID_DATA},
        RefusalCase{"NoEchoAndZeroTransmit", With(31, 0x90, ZeroTransmit()), NotOurEcho,
                    ERROR_INVALID_DATA}),
    test::CaseName());

NtpQueryResult Exchange(double t1, double t2, double t3, double t4) {
    // Seconds past an instant of 2024, in whole milliseconds: the smallest
    // fraction that reads back as exactly those milliseconds.
    const auto stamp = [](double seconds) {
        const auto ms = static_cast<std::uint64_t>(std::llround(seconds * 1000.0));
        const std::uint64_t fraction = (ms % 1000 * 0xFFFFFFFFull + 999) / 1000;
        return CNtpTimestamp::FromParts(static_cast<std::uint32_t>(0xE93C7F00 + ms / 1000),
                                        static_cast<std::uint32_t>(fraction));
    };
    NtpQueryResult result{};
    result.originateTime = stamp(t1);
    result.receiveTime = stamp(t2);
    result.transmitTime = stamp(t3);
    result.destinationTime = stamp(t4);
    ntp::ComputeDelayAndOffset(result);
    return result;
}

// The differences of whole milliseconds are exact; only their sum and half
// are rounded, far below the 100 ns that a step counts in.
constexpr double kDoubleRounding = 1e-9;

TEST(DelayAndOffset, DelayLeavesOutTheTimeTheServerHeldTheRequest) {
    const NtpQueryResult r = Exchange(100.000, 100.020, 100.022, 100.040);
    EXPECT_NEAR(r.roundTripDelay, 0.038, kDoubleRounding);
    EXPECT_NEAR(r.clockOffset, 0.001, kDoubleRounding);
}

// Each timestamp is read to the millisecond. In an exchange shorter than
// one, the server's two stamps can fall either side of a millisecond's edge
// while ours fall within one: the server seems to have held the request
// longer than the exchange took, and the delay reads -0.001 s.
TEST(DelayAndOffset, AnExchangeShorterThanAMillisecondCanReadBelowZero) {
    const auto at = [](std::uint64_t microseconds) {
        return CNtpTimestamp::FromParts(
            0xE93C7F00, static_cast<std::uint32_t>((microseconds << 32) / 1'000'000));
    };
    NtpQueryResult r{};
    r.originateTime = at(200);
    r.receiveTime = at(900);
    r.transmitTime = at(1100);
    r.destinationTime = at(400);
    ntp::ComputeDelayAndOffset(r);
    EXPECT_NEAR(r.roundTripDelay, -0.001, kDoubleRounding);
}

TEST(DelayAndOffset, OffsetIsNegativeWhenTheServerIsBehind) {
    const NtpQueryResult r = Exchange(100.500, 98.010, 98.010, 100.520);
    EXPECT_NEAR(r.roundTripDelay, 0.020, kDoubleRounding);
    EXPECT_NEAR(r.clockOffset, -2.500, kDoubleRounding);
}

// Seconds since 1601 as doubles are good to some 2 us only; taken as such,
// these offsets came out a little short of their whole milliseconds, and a
// step then moved the clock by a millisecond less.
TEST(DelayAndOffset, WholeMillisecondsStayWhole) {
    for (const double offset : {3598.999, -3599.001, 2.503, -1.251, 0.001}) {
        const NtpQueryResult r = Exchange(5000.000, 5000.000 + offset, 5000.000 + offset, 5000.000);
        EXPECT_NEAR(r.clockOffset, offset, kDoubleRounding) << offset;
        EXPECT_EQ(r.roundTripDelay, 0.0) << offset;
    }
}

// An exchange whose timestamps straddle the start of NTP era 1
// (2036-02-07 06:28:16 UTC), where the seconds wrap from 0xFFFFFFFF to 0:
// each is counted from its own era's base, so the differences stay the true
// ones, where the seconds words alone would put them 2^32 s off. Times are
// whole milliseconds from that instant, negative before it (in era 0).
struct EraCase {
    const char* name;
    std::int64_t t1, t2, t3, t4;  // ms
    double delay;
    double offset;
};

CNtpTimestamp FromEraOneStart(std::int64_t ms) {
    constexpr std::int64_t kEraMilliseconds = (std::int64_t{1} << 32) * 1000;
    const auto sinceItsEra = static_cast<std::uint64_t>(ms < 0 ? ms + kEraMilliseconds : ms);
    // The smallest fraction that reads back as those milliseconds.
    const std::uint64_t fraction = (sinceItsEra % 1000 * 0xFFFFFFFFull + 999) / 1000;
    return CNtpTimestamp::FromParts(static_cast<std::uint32_t>(sinceItsEra / 1000),
                                    static_cast<std::uint32_t>(fraction));
}

class AcrossTheEras : public testing::TestWithParam<EraCase> {};

TEST_P(AcrossTheEras, DelayAndOffsetAreTheTrueOnes) {
    const EraCase& c = GetParam();
    NtpQueryResult r{};
    r.originateTime = FromEraOneStart(c.t1);
    r.receiveTime = FromEraOneStart(c.t2);
    r.transmitTime = FromEraOneStart(c.t3);
    r.destinationTime = FromEraOneStart(c.t4);
    ntp::ComputeDelayAndOffset(r);
    EXPECT_NEAR(r.roundTripDelay, c.delay, kDoubleRounding);
    EXPECT_NEAR(r.clockOffset, c.offset, kDoubleRounding);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcrossTheEras,
    testing::Values(
        // T1 and T2 at the end of era 0, T3 and T4 at the start of era 1.
        EraCase{"ExchangeOverTheWrap", -10, -5, 2, 20, 0.023, -0.0065},
        // The reverse, T1 and T2 in era 1 and T3 and T4 in era 0, as only
        // clocks set back over the wrap give it: the differences are as exact.
        EraCase{"ExchangeBackOverTheWrap", 10, 15, -20, -5, 0.020, -0.005},
        // The client still in era 0, the server in era 1 already, and the reverse.
        EraCase{"ServerPastTheWrap", -1000, 2010, 2012, -960, 0.038, 2.991},
        EraCase{"ClientPastTheWrap", 500, -2980, -2978, 540, 0.038, -3.499}),
    test::CaseName());

struct SyncCase {
    const char* name;
    int leapIndicator;
    int stratum;
    bool synchronized;
};

class IsSynchronized : public testing::TestWithParam<SyncCase> {};

TEST_P(IsSynchronized, RefusesWhatMustNotSetAClock) {
    NtpQueryResult result{};
    result.leapIndicator = GetParam().leapIndicator;
    result.stratum = GetParam().stratum;
    EXPECT_EQ(ntp::IsSynchronized(result), GetParam().synchronized);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsSynchronized,
    testing::Values(SyncCase{"Primary", 0, 1, true}, SyncCase{"Stratum15", 0, 15, true},
                    SyncCase{"LeapSecondAhead", 1, 2, true}, SyncCase{"LeapSecondBack", 2, 2, true},
                    SyncCase{"NotSynchronized", 3, 2, false}, SyncCase{"KissOfDeath", 0, 0, false},
                    SyncCase{"Stratum16", 0, 16, false}, SyncCase{"Stratum255", 0, 255, false}),
    test::CaseName());

}  // namespace
