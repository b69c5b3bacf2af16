// Does timeprobe.exe under Wine print each line byte for byte, and each status, as documented?
// timeprobe.exe as a user meets it under Wine: a real process, its output
// byte for byte and its exit status, against our Linux responder on port 123
// in a private network namespace that the program shares with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/failure_case.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"
#include "tests/wine/windows_program.h"

namespace {

using namespace std::chrono_literals;

class WindowsProgram : public testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOWS_PROGRAM();
        SKIP_WITHOUT_PRIVATE_NETWORK();
    }

    // timeprobe.exe with `args`, against a responder started with `options`
    // (empty: no responder), names resolving from the namespace's hosts file.
    static test::ProcessResult Run(const std::vector<std::string>& options,
                                   const std::vector<std::string>& args) {
        std::vector<std::string> responder = options;
        if (!responder.empty()) {
            responder.insert(responder.begin(), NTP_RESPONDER_BINARY);
        }
        return test::RunInPrivateNetwork(responder, test::UnderWine(args));
    }
};

TEST_F(WindowsProgram, WithoutAHostPrintsTheUsageAndExits2) {
    const test::ProcessResult r = test::RunProcess(test::UnderWine({}));
    EXPECT_EQ(r.out, test::WithCrlf("timeprobe host [/s]\n"
                                    "where host is the NTP server address and\n"
                                    "/s means synchronize the time instead of just displaying "
                                    "the retrieved values\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 2);
}

// "DD/MM/YYYY, HH:MM:SS.mmm" (UTC) as milliseconds since 1970.
std::int64_t DateMs(const std::string& date) {
    std::tm utc{};
    int ms = 0;
    if (std::sscanf(date.c_str(), "%d/%d/%d, %d:%d:%d.%d", &utc.tm_mday, &utc.tm_mon, &utc.tm_year,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &ms) != 7) {
        return -1;
    }
    utc.tm_mon -= 1;
    utc.tm_year -= 1900;
    return static_cast<std::int64_t>(timegm(&utc)) * 1000 + ms;
}

// The responder's clock stands still, so every line but the two dates that
// our clock stamps is known; from those two follow the delay and the offset,
// which the program reckons in doubles from the 64-bit timestamps: at today's
// timestamps a double holds them to about half a microsecond, so the last
// printed digit may differ by one.
TEST_F(WindowsProgram, ReportsByteForByteWithWindowsLineEnds) {
    const std::time_t before = std::time(nullptr);
    const test::ProcessResult r = Run({"--fixed-time", "2024-01-05T09:03:07.250Z", "--hold-ms",
                                       "500", "--stratum", "4", "--leap", "1"},
                                      {"127.0.0.1"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");

    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m,
                                  std::regex("Client Originate Date was   ([^\r\n]*)\r\n"
                                             "(?:.*\r\n){2}"
                                             "Client Destination Date was ([^\r\n]*)\r\n"
                                             "Round trip delay was ([^ ]*) seconds\r\n"
                                             "Local clock offset was ([^ ]*) seconds\r\n")))
        << r.out;
    const std::int64_t t1 = DateMs(m[1].str());
    const std::int64_t t4 = DateMs(m[2].str());
    const std::int64_t t2 = DateMs("05/01/2024, 09:03:07.250");
    const std::int64_t t3 = t2 + 500;
    EXPECT_GE(t1 / 1000, before);
    EXPECT_LE(t4 / 1000, after);
    const double delay = static_cast<double>((t4 - t1) - (t3 - t2)) / 1000;
    const double offset = static_cast<double>((t2 - t1) + (t3 - t4)) / 2000;
    // The program works in doubles of seconds since 1601, whose last bit is
    // worth 1.9 us today: each of the four readings may be off by half of
    // that, so a difference of them by up to four halves.
    constexpr double kDoubleArithmetic = 4e-6;
    EXPECT_NEAR(std::stod(m[3].str()), delay, kDoubleArithmetic) << r.out;
    EXPECT_NEAR(std::stod(m[4].str()), offset, kDoubleArithmetic) << r.out;

    const std::string expected =
        "Time was successfully retrieved from NTP server\n"
        "                            DD/MM/YYYY  HH:MM:SS.MS\n"
        "Client Originate Date was   " +
        m[1].str() +
        "\n"
        "Server Receive Date was     05/01/2024, 09:03:07.250\n"
        "Server Transmit Date was    05/01/2024, 09:03:07.750\n"
        "Client Destination Date was " +
        m[2].str() +
        "\n"
        "Round trip delay was " +
        m[3].str() +
        " seconds\n"
        "Local clock offset was " +
        m[4].str() +
        " seconds\n"
        "Response Stratum: 4\n"
        "Response Leap Indicator: 1\n";
    EXPECT_EQ(r.out, test::WithCrlf(expected));
}

// Debian 12's Wine makes no clock-setting system call: its SetSystemTime
// answers a change of half a second or more with 1314, Windows' number for a
// missing privilege, itself, and reports a smaller one as done without making
// it; so the offset is well above half a second, and the 1314 seen here is
// Wine's own answer. (A Wine build that did ask the kernel would be refused
// too: the wrapper's user namespace does not own the clock.)
TEST_F(WindowsProgram, SyncRefusedByTheSystemEndsTheReportWith1314) {
    const test::ProcessResult r = Run({"--offset", "2.5"}, {"127.0.0.1", "/s"});
    EXPECT_TRUE(r.out.starts_with("Time was successfully retrieved from NTP server\r\n")) << r.out;
    EXPECT_TRUE(
        r.out.ends_with("Response Leap Indicator: 0\r\n"
                        "Failed to set the local time. Error:1314\r\n"))
        << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 1);
}

using test::FailureCase;

class WindowsProgramFailure : public WindowsProgram,
                              public testing::WithParamInterface<FailureCase> {};

TEST_P(WindowsProgramFailure, PrintsOneLineAndExits1) {
    const test::ProcessResult r = Run(GetParam().options, GetParam().args);
    EXPECT_EQ(r.out, test::WithCrlf(GetParam().line));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 1);
    // Never short of the five-second wait for a reply; never far past it
    // (the run includes the namespace, the responders and Wine's start).
    EXPECT_GE(r.elapsed, GetParam().atLeast);
    EXPECT_LT(r.elapsed, 12s);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsProgramFailure,
    testing::Values(FailureCase{"NoAnswer",
                                {"--fault", "silent"},
                                {"127.0.0.1"},
                                "Failed to retrieve time from NTP server, Error:10060\n",
                                5000ms},
                    FailureCase{"EmptyReply",
                                {"--fault", "empty"},
                                {"127.0.0.1"},
                                "Failed to retrieve time from NTP server, Error:1226\n"},
                    FailureCase{"HostileReply",
                                {"--fault", "wrong-originate"},
                                {"127.0.0.1"},
                                "Failed to retrieve time from NTP server, Error:13\n"},
                    // The request carries a random cookie, not this machine's
                    // clock, so an echo of the clock is no answer.
                    FailureCase{"EchoesTheClock",
                                {"--fault", "clock-originate"},
                                {"127.0.0.1"},
                                "Failed to retrieve time from NTP server, Error:13\n"},
                    FailureCase{"UnknownName",
                                {"--fault", "silent"},
                                {"no-such-host.invalid"},
                                "Failed to retrieve time from NTP server, Error:11001\n"}),
    test::CaseName());

}  // namespace
