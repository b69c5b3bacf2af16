// Does timeprobe.exe under Wine report a real NTP server's (chronyd's) time?
// timeprobe.exe under Wine against a real NTP server: chronyd as a local
// reference in a private network namespace, asked over IPv4 and IPv6.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/chrony_fixture.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"
#include "tests/wine/windows_program.h"

namespace {

using namespace std::chrono_literals;

class WindowsChrony : public test::ChronyTest {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOWS_PROGRAM();
        SKIP_WITHOUT_PRIVATE_NETWORK();
        // Wine's start-up makes each probe slower than on Linux.
        StartChrony(test::UnderWine({GetParam().address}), "Response Leap Indicator: 0\r\n", 30s);
    }
};

TEST_P(WindowsChrony, ReportsTheServersStratumAndATinyOffset) {
    const std::regex report(
        "Time was successfully retrieved from NTP server\r\n"
        " {28}DD/MM/YYYY  HH:MM:SS\\.MS\r\n"
        "(?:[A-Za-z ]+ Date was +\\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\r\n){4}"
        "Round trip delay was (-?\\d+\\.\\d{6}) seconds\r\n"
        "Local clock offset was (-?\\d+\\.\\d{6}) seconds\r\n"
        "Response Stratum: " +
        std::to_string(GetParam().stratum) +
        "\r\n"
        "Response Leap Indicator: 0\r\n");
    // Of a few exchanges the one with the least delay is the one least
    // disturbed by a busy machine.
    double bestDelay = 1e9;
    double offset = 0;
    for (int i = 0; i < 5; ++i) {
        const test::ProcessResult r = Ask();
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.out, m, report)) << r.out;
        if (const double delay = std::stod(m[1].str()); delay < bestDelay) {
            bestDelay = delay;
            offset = std::stod(m[2].str());
        }
    }
    // chronyd serves this machine's own clock, which Wine reads, over loopback.
    // A busy machine holds a Wine process back by tens of milliseconds even
    // in the best of five exchanges; a fault in the arithmetic or the epochs
    // is off by seconds.
    constexpr double kBusyWine = 0.05;
    EXPECT_LT(std::abs(offset), kBusyWine);
    EXPECT_GE(bestDelay, -0.0011);
    EXPECT_LT(bestDelay, kBusyWine);
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

INSTANTIATE_TEST_SUITE_P(Loopback, WindowsChrony, testing::ValuesIn(test::kChronyCases),
                         test::CaseName());

}  // namespace
