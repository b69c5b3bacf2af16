#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/chrony_server.h"
#include "tests/support/process.h"

namespace test {

struct ChronyCase {
    const char* name;
    const char* address;
    int stratum;
};

// Over each family, at a stratum that no default would give.
inline constexpr std::array<ChronyCase, 2> kChronyCases = {{
    {"IPv4", "127.0.0.1", 3},
    {"IPv6", "::1", 11},
}};

// A test beside chronyd serving the case's stratum, which it has already
// answered synchronised by the time the test body runs.
class ChronyTest : public testing::TestWithParam<ChronyCase> {
  protected:
    // For SetUp: starts chronyd and waits until `ask` (run beside it) prints
    // an answer that ends with `synchronisedEnding`. Skips the test where
    // chronyd cannot run here; fails it where chronyd gave no synchronised
    // answer within `limit`.
    void StartChrony(std::vector<std::string> ask, std::string_view synchronisedEnding,
                     std::chrono::seconds limit);

    // Runs the asking command once more beside chronyd.
    ProcessResult Ask() const;

    std::unique_ptr<ChronyServer> server;

  private:
    std::vector<std::string> askCommand;
};

}  // namespace test
