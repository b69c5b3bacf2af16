// The timestamp conversions that every query and every report line goes
// through.
#include <benchmark/benchmark.h>

#include "sntp/ntp_timestamp.h"

namespace {

// 2024-01-05 09:03:07.250 UTC, in the 1900 era.
constexpr CNtpTimestamp kStamp = CNtpTimestamp::FromParts(0xE942444B, 0x40000000);

void BM_Now(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(CNtpTimestamp::Now());
    }
}
BENCHMARK(BM_Now);

// One conversion of a timestamp that the compiler must not see as constant.
template <auto Conversion>
void BM_Conversion(benchmark::State& state) {
    CNtpTimestamp stamp = kStamp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stamp);
        benchmark::DoNotOptimize((stamp.*Conversion)());
    }
}
BENCHMARK(BM_Conversion<&CNtpTimestamp::ToFileTime>)->Name("BM_ToFileTime");
BENCHMARK(BM_Conversion<&CNtpTimestamp::ToSystemTime>)->Name("BM_ToSystemTime");
BENCHMARK(BM_Conversion<&CNtpTimestamp::ToSeconds>)->Name("BM_ToSeconds");

}  // namespace
