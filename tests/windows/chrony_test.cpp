// timeprobe.exe under Wine against a real NTP server: chronyd as a local
// reference in a private network namespace, asked over IPv4 and IPv6.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/case_name.h"
#include "tests/support/chrony_server.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"
#include "tests/windows/windows_program.h"

namespace {

using namespace std::chrono_literals;

struct ChronyCase {
    const char* name;
    const char* address;
    int stratum;
};

class WindowsChrony : public testing::TestWithParam<ChronyCase> {
  protected:
    void SetUp() override {
        if (test::WindowsProgram().empty()) {
            GTEST_SKIP() << "TIMEPROBE_EXE is not set: the Windows build's tests run this program";
        }
        SKIP_WITHOUT_PRIVATE_NETWORK();
        server = std::make_unique<test::ChronyServer>(GetParam().stratum);
        if (std::string why; !server->Start(&why)) {
            GTEST_SKIP() << why;
        }
        // chronyd answers "not synchronised" (leap indicator 3) until its
        // local reference takes over; wait for that, but not for ever.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        test::ProcessResult probe;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!server->Running()) {
                GTEST_SKIP() << "chronyd could not start in a private network namespace: "
                             << server->Log();
            }
            probe = Ask();
            if (probe.exitStatus == 0 && probe.out.ends_with("Response Leap Indicator: 0\r\n")) {
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
        FAIL() << "chronyd gave no synchronised answer within 30 s; the last run printed:\n"
               << probe.out << probe.err << "chronyd logged:\n"
               << server->Log();
    }

    test::ProcessResult Ask() const {
        return server->RunBeside(test::UnderWine({GetParam().address}));
    }

    std::unique_ptr<test::ChronyServer> server;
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
    EXPECT_LT(std::abs(offset), 0.005);
    EXPECT_GE(bestDelay, -0.0011);
    EXPECT_LT(bestDelay, 0.005);
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

INSTANTIATE_TEST_SUITE_P(Loopback, WindowsChrony,
                         testing::Values(ChronyCase{"IPv4", "127.0.0.1", 3},
                                         ChronyCase{"IPv6", "::1", 11}),
                         test::CaseName());

}  // namespace
