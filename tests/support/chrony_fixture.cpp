/*
 * Starts chronyd at the case's stratum for a parameterised test and keeps the asking command, so
 * that the test body can repeat it.
 */
#include "tests/support/chrony_fixture.h"

#include <utility>

namespace test {

void ChronyTest::StartChrony(std::vector<std::string> ask, std::string_view synchronisedEnding,
                             std::chrono::seconds limit) {
    askCommand = std::move(ask);
    server = std::make_unique<ChronyServer>(GetParam().stratum);
    std::string why;
    // GTEST_SKIP and FAIL both return from here, so neither case falls through.
    switch (server->StartAndAwaitSynchronisedAnswer(askCommand, synchronisedEnding, limit, &why)) {
        case ChronyServer::Readiness::kUnavailable:
            GTEST_SKIP() << why;
        case ChronyServer::Readiness::kTooSlow:
            FAIL() << why;
        case ChronyServer::Readiness::kSynchronised:
            break;
    }
}

ProcessResult ChronyTest::Ask() const {
    // Needs StartChrony first: server is null until then.
    return server->RunBeside(askCommand);
}

}  // namespace test
