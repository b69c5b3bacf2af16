// Does timeprobe report a real NTP server's (chronyd's) time, stratum and leap indicator?
// Linux only: the Linux program against chronyd (tests/wine runs
// timeprobe.exe so).
// timeprobe against a real NTP server: chronyd as a local reference in a
// private network namespace, asked over IPv4 and over IPv6.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/chrony_fixture.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

// The report read back into numbers.
struct Report {
    std::array<std::int64_t, 4> datesMs{};  // T1 to T4, milliseconds since 1970, UTC
    double delay = 0;
    double offset = 0;
    int stratum = -1;
    int leap = -1;
};

std::optional<Report> ParseReport(const std::string& out) {
    const std::string date = "(\\d\\d)/(\\d\\d)/(\\d{4}), (\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3})";
    const std::regex report(
        "Time was successfully retrieved from NTP server\n"
        " {28}DD/MM/YYYY  HH:MM:SS\\.MS\n"
        "Client Originate Date was   " +
        date +
        "\n"
        "Server Receive Date was     " +
        date +
        "\n"
        "Server Transmit Date was    " +
        date +
        "\n"
        "Client Destination Date was " +
        date +
        "\n"
        "Round trip delay was (-?\\d+\\.\\d{6}) seconds\n"
        "Local clock offset was (-?\\d+\\.\\d{6}) seconds\n"
        "Response Stratum: (\\d+)\n"
        "Response Leap Indicator: (\\d)\n");
    std::smatch m;
    if (!std::regex_match(out, m, report)) {
        return std::nullopt;
    }
    const auto number = [&m](std::size_t group) { return std::stoi(m[group].str()); };
    Report r;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t g = 1 + 7 * i;
        std::tm utc{};
        utc.tm_mday = number(g);
        utc.tm_mon = number(g + 1) - 1;
        utc.tm_year = number(g + 2) - 1900;
        utc.tm_hour = number(g + 3);
        utc.tm_min = number(g + 4);
        utc.tm_sec = number(g + 5);
        r.datesMs[i] = static_cast<std::int64_t>(timegm(&utc)) * 1000 + number(g + 6);
    }
    r.delay = std::stod(m[29].str());
    r.offset = std::stod(m[30].str());
    r.stratum = number(31);
    r.leap = number(32);
    return r;
}

class Chrony : public test::ChronyTest {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        StartChrony({TIMEPROBE_BINARY, GetParam().address}, "Response Leap Indicator: 0\n", 20s);
    }
};

TEST_P(Chrony, ReportsTheServersTimeStratumAndLeapIndicator) {
    // Of a few exchanges the one with the least delay is the one least
    // disturbed by a busy machine, as NTP itself takes its samples.
    const std::time_t before = std::time(nullptr);
    std::optional<Report> report;
    for (int i = 0; i < 8; ++i) {
        const test::ProcessResult r = Ask();
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        const std::optional<Report> sample = ParseReport(r.out);
        ASSERT_TRUE(sample) << r.out;
        if (!report || sample->delay < report->delay) {
            report = sample;
        }
    }
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(report->stratum, GetParam().stratum);
    EXPECT_EQ(report->leap, 0);

    // The bounds follow from the dates and the one clock, never from how
    // fast the machine answers: a fixed bound (once 5 ms) failed on a loaded
    // machine, where every one of the exchanges took 8 ms. The client's two
    // dates are its clock's whole milliseconds, read before the send and
    // after the arrival; chronyd stamps its two between them, on the same
    // clock, the receive before the transmit. So the delay, (T4 - T1) -
    // (T3 - T2), never exceeds the client's own T4 - T1, nor falls more
    // than the millisecond cut off T4 below zero; and as chronyd serves
    // this machine's own clock, the offset, ((T2 - T1) + (T3 - T4)) / 2,
    // lies within half the delay, give or take that millisecond (and the
    // half microsecond of the printed six decimals).
    const auto& [originate, receive, transmit, destination] = report->datesMs;
    EXPECT_GE(report->delay, -0.0011);
    EXPECT_LE(report->delay, static_cast<double>(destination - originate) / 1000 + 0.000'001);
    EXPECT_LE(std::abs(report->offset), report->delay / 2 + 0.001 + 0.000'001);

    // The originate date is the time the request left, which timeprobe keeps
    // to itself (chronyd echoes the random cookie): to the second.
    EXPECT_GE(originate / 1000, before);
    EXPECT_LE(originate / 1000, after);
    EXPECT_LE(originate, destination);
    EXPECT_LE(receive, transmit);

    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

INSTANTIATE_TEST_SUITE_P(Loopback, Chrony, testing::ValuesIn(test::kChronyCases), test::CaseName());

}  // namespace
