// The timestamp conversions that every query and every report line goes
// through.
#include <benchmark/benchmark.h>

#include "sntp/ntp_timestamp.h"

namespace {

// 2024-01-05 09:03:07.250 UTC, in the 1900 era.
constexpr CNtpTimestamp kStamp = CNtpTimestamp::FromParts(0xE9423E1B, 0x40000000);

void BM_Now(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(CNtpTimestamp::Now());
    }
}
BENCHMARK(BM_Now);

void BM_ToFileTime(benchmark::State& state) {
    CNtpTimestamp stamp = kStamp;
    for (auto _ : state) {
        // The compiler must not see that the input never changes.
        benchmark::DoNotOptimize(stamp);
        benchmark::DoNotOptimize(stamp.ToFileTime());
    }
}
BENCHMARK(BM_ToFileTime);

void BM_ToSystemTime(benchmark::State& state) {
    CNtpTimestamp stamp = kStamp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stamp);
        benchmark::DoNotOptimize(stamp.ToSystemTime());
    }
}
BENCHMARK(BM_ToSystemTime);

void BM_ToSeconds(benchmark::State& state) {
    CNtpTimestamp stamp = kStamp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stamp);
        benchmark::DoNotOptimize(stamp.ToSeconds());
    }
}
BENCHMARK(BM_ToSeconds);

}  // namespace
