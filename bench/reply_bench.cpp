// Recognising a datagram as the answer to our request and taking its fields.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>

#include "sntp/ntp_packet.h"
#include "sntp/ntp_reply.h"

namespace {

const CNtpTimestamp kSent = CNtpTimestamp::FromParts(0xE93C7F00, 0x1F7CED91);

// What a stratum-2 server answers to the request that carried kSent.
std::array<std::uint8_t, ntp::kHeaderSize> Answer() {
    std::array<std::uint8_t, ntp::kHeaderSize> reply{};
    // Leap indicator 0, version 3 and the server mode share this byte; any other mode in the low
    // three bits would have the reply refused.
    reply[ntp::kModeByte] = (0 << 6) | (3 << 3) | ntp::kModeServer;
    reply[ntp::kStratumByte] = 2;
    ntp::WriteTimestamp(kSent, std::span(reply).subspan<ntp::kOriginateOffset, 8>());
    ntp::WriteTimestamp(CNtpTimestamp::FromParts(0xE93C7F01, 0x40000000),
                        std::span(reply).subspan<ntp::kReceiveOffset, 8>());
    // The fraction counts in units of 2^-32 s, so 0x40000000 is 0.25 s and 0x80000000 is 0.5 s:
    // the server answers 0.25 s after receiving. A zero transmit timestamp would be refused.
    ntp::WriteTimestamp(CNtpTimestamp::FromParts(0xE93C7F01, 0x80000000),
                        std::span(reply).subspan<ntp::kTransmitOffset, 8>());
    return reply;
}

void BM_DecodeReply(benchmark::State& state) {
    const auto reply = Answer();
    NtpQueryResult result{};
    // Checked once before timing, because a refused reply returns early and the loop would then
    // measure only the refusal.
    if (ntp::DecodeReply(reply, kSent, result) != ntp::ReplyRefusal::None) {
        state.SkipWithError("the reply under test is refused");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ntp::DecodeReply(reply, kSent, result));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeReply);

}  // namespace
