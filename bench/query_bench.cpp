// One whole query against our responder on loopback: resolution of the
// numeric host, socket, request, wait, reply, checks and arithmetic.
#include <benchmark/benchmark.h>

#include <exception>

#include "sntp/ntp_query_client.h"
#include "socket/socket_exception.h"
#include "tests/support/responder.h"

namespace {

void BM_QueryLoopback(benchmark::State& state) {
    try {
        const test::Responder responder;
        CNtpQueryClient client;
        NtpQueryResult result{};
        for (auto _ : state) {
            client.Query("127.0.0.1", result, responder.Port());
            benchmark::DoNotOptimize(result);
        }
    } catch (const CWSocketException& failure) {
        state.SkipWithError(
            ("the query failed with error " + std::to_string(failure.errorCode)).c_str());
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}
BENCHMARK(BM_QueryLoopback)->Unit(benchmark::kMicrosecond);

}  // namespace
