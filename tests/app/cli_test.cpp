// Linux only: the Linux program in private namespaces (tests/windows runs
// timeprobe.exe so).
// The program as a user meets it: a real process, its output and its exit
// status, against our responder on port 123 in a private network namespace.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

// Compared byte for byte with standard output, so a change to the program's usage text has to be
// made here too.
const std::string kUsage =
    "timeprobe host [/s]\n"
    "where host is the NTP server address and\n"
    "/s means synchronize the time instead of just displaying the retrieved values\n";

// Puts the program's path in front, as a process's argument list needs. The list is taken by
// value, so the caller's stays as it was; an empty one gives a run without parameters.
std::vector<std::string> Args(std::vector<std::string> tail) {
    tail.insert(tail.begin(), TIMEPROBE_BINARY);
    return tail;
}

class Cli : public testing::Test {
  protected:
    // Runs before each test of Cli and of the fixtures derived from it, so where no private
    // network can be made their bodies don't run at all.
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }

    // timeprobe with `args`, against a responder started with `options`
    // (empty: no responder), names resolving from `hostsLines`.
    test::ProcessResult Run(const std::vector<std::string>& options,
                            const std::vector<std::string>& args,
                            const std::string& hostsLines = "127.0.0.1 localhost\n") {
        return test::RunInPrivateNetwork(options, Args(args), hostsLines);
    }
};

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

// Not derived from Cli: no case here names a host, so the program runs directly, without a
// namespace or a responder, and these tests are not subject to the skip.
class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, PrintsTheThreeLinesAndExits2) {
    const test::ProcessResult r = test::RunProcess(Args(GetParam().args));
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    // Status 2 sets wrong usage apart from a failed query or synchronization, which the tests
    // below expect to end with 1.
    EXPECT_EQ(r.exitStatus, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, Usage,
                         testing::Values(UsageCase{"NoParameters", {}},
                                         UsageCase{"OptionAlone", {"/s"}},
                                         UsageCase{"DashOptionAlone", {"-s"}},
                                         UsageCase{"OnlyOptions", {"/s", "/x", "-sync"}}),
                         test::CaseName());

// "DD/MM/YYYY, HH:MM:SS" in UTC, as the report prints it.
std::time_t ParseDate(const std::string& date) {
    // Zeroed first, because strptime fills in only the fields its format names.
    std::tm utc{};
    if (strptime(date.c_str(), "%d/%m/%Y, %H:%M:%S", &utc) == nullptr) {
        // An unreadable date becomes -1, which lies before any start time taken by the caller and
        // so fails its lower bound.
        return -1;
    }
    // timegm reads the fields as UTC whatever the machine's time zone, where mktime would shift
    // them: "05/01/2024, 09:03:07" gives 1704445387.
    return timegm(&utc);
}

TEST_F(Cli, ReportsEveryValueInItsFormat) {
    // Taken just before and just after the run, these bracket both client dates. All are cut to
    // whole seconds, so a run within a single second makes them equal, and the checks below must
    // allow equality.
    const std::time_t before = std::time(nullptr);
    // The fixed time and the hold produce the two server dates: received at 07.250, sent 500 ms
    // later at 07.750. As that time is long past, the local offset is negative, and the pattern
    // insists on the minus sign.
    const test::ProcessResult r =
        Run({NTP_RESPONDER_BINARY, "--fixed-time", "2024-01-05T09:03:07.250Z", "--hold-ms", "500",
             "--stratum", "4", "--leap", "1"},
            {"127.0.0.1"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

    // Our own clock stamps the first and the last date; the server's are known.
    const std::regex report(
        "Time was successfully retrieved from NTP server\n"
        "                            DD/MM/YYYY  HH:MM:SS.MS\n"
        "Client Originate Date was   (\\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d:\\d\\d)\\.\\d{3}\n"
        "Server Receive Date was     05/01/2024, 09:03:07\\.250\n"
        "Server Transmit Date was    05/01/2024, 09:03:07\\.750\n"
        "Client Destination Date was (\\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d:\\d\\d)\\.\\d{3}\n"
        // The server held the request for 500 ms: that is not part of the
        // delay, which on loopback is well under a second (and may read a
        // millisecond below zero, as the dates are whole milliseconds).
        "Round trip delay was -?0\\.\\d{6} seconds\n"
        "Local clock offset was -\\d+\\.\\d{6} seconds\n"
        "Response Stratum: 4\n"
        "Response Leap Indicator: 1\n");
    std::smatch dates;
    // regex_match has to cover the entire output, so an extra or missing line fails too. The
    // assertion stops the test here because the two captured dates exist only after a match.
    ASSERT_TRUE(std::regex_match(r.out, dates, report)) << r.out;
    for (const std::string& date : {dates[1].str(), dates[2].str()}) {
        const std::time_t stamped = ParseDate(date);
        EXPECT_GE(stamped, before) << date;
        EXPECT_LE(stamped, after) << date;
    }
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, ShowsAPositiveOffsetWithSixDecimals) {
    const test::ProcessResult r = Run({NTP_RESPONDER_BINARY, "--offset", "2.5"}, {"127.0.0.1"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    std::smatch offset;
    // The pattern has no place for a minus sign and takes one digit before the point. Without a
    // match the group would be empty and std::stod would throw, hence the assertion.
    ASSERT_TRUE(std::regex_search(r.out, offset,
                                  std::regex("\nLocal clock offset was (\\d\\.\\d{6}) seconds\n")))
        << r.out;
    // Loose enough for a loaded machine, tight enough to see the sign and size.
    EXPECT_NEAR(std::stod(offset[1].str()), 2.5, 0.1);
    // The server's 2.5 s lead must cancel out of the delay: if it leaked in, the whole part would
    // no longer be 0.
    EXPECT_TRUE(
        std::regex_search(r.out, std::regex("\nRound trip delay was -?0\\.\\d{6} seconds\n")))
        << r.out;
}

struct HostCase {
    const char* name;
    std::vector<std::string> args;
    // The complete hosts text for the run; an empty string leaves no name to resolve from it,
    // which suits cases that give a numeric address.
    const char* hosts;
};

class CliHost : public Cli, public testing::WithParamInterface<HostCase> {};

TEST_P(CliHost, QueriesTheFirstPlainParameter) {
    const test::ProcessResult r = Run({NTP_RESPONDER_BINARY}, GetParam().args, GetParam().hosts);
    // A status of 0 also shows that /sync did not start a synchronization, since in this namespace
    // that ends with 1. Likewise, no.such.host as second parameter would have failed had it been
    // queried.
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("Time was successfully retrieved from NTP server\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliHost,
    testing::Values(HostCase{"IPv6", {"::1"}, ""},
                    HostCase{"ByName", {"localhost"}, "127.0.0.1 localhost\n"},
                    HostCase{"TwoPlainParameters", {"127.0.0.1", "no.such.host"}, ""},
                    // Without an option character, s is a server's name.
                    HostCase{"SThenHost", {"s", "no.such.host"}, "127.0.0.1 s\n"},
                    HostCase{"LongerOptionIsNotSync", {"127.0.0.1", "/sync"}, ""}),
    test::CaseName());

struct SyncCase {
    const char* name;
    // Responder options without its path, which the test adds; an empty list still starts a
    // responder.
    std::vector<std::string> options;
    std::vector<std::string> args;
    // A piece of regular expression, not plain text, so literal points in it must be escaped.
    const char* tail;
};

class CliSync : public Cli, public testing::WithParamInterface<SyncCase> {};

// The namespace's root holds CAP_SYS_TIME over its own namespace alone, so the
// kernel refuses to set the clock: this machine's clock is never touched.
TEST_P(CliSync, PrintsTheReportThenTheStepAndExits1) {
    std::vector<std::string> options = GetParam().options;
    options.insert(options.begin(), NTP_RESPONDER_BINARY);
    const test::ProcessResult r = Run(options, GetParam().args);
    // The dot does not match a line break, so {4} demands four separate date lines. The whole part
    // of the offset is left open because one case runs two hours ahead, at about 7200 seconds.
    const std::regex output(
        "Time was successfully retrieved from NTP server\n"
        "                            DD/MM/YYYY  HH:MM:SS\\.MS\n"
        "(.* Date was +\\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\n){4}"
        "Round trip delay was -?\\d+\\.\\d{6} seconds\n"
        "Local clock offset was -?\\d+\\.\\d{6} seconds\n"
        "Response Stratum: \\d+\n"
        "Response Leap Indicator: \\d\n" +
        std::string(GetParam().tail));
    EXPECT_TRUE(std::regex_match(r.out, output)) << r.out;
    EXPECT_EQ(r.err, "");
    // The query succeeded and its report is printed, yet a clock left unset counts as a failure.
    EXPECT_EQ(r.exitStatus, 1);
}

// The first two cases get as far as setting the clock and are refused by the kernel; OptionFirst
// also shows that a dash, a capital S and a place before the host are accepted. The other two stop
// earlier, at an offset of 7200 s against the limit of 3600 and at leap indicator 3.
INSTANTIATE_TEST_SUITE_P(
    Table, CliSync,
    testing::Values(SyncCase{"KernelRefuses",
                             {},
                             {"127.0.0.1", "/s"},
                             "Failed to set the local time\\. Error:1314\n"},
                    SyncCase{"OptionFirst",
                             {},
                             {"-S", "127.0.0.1"},
                             "Failed to set the local time\\. Error:1314\n"},
                    SyncCase{"TwoHoursAhead",
                             {"--offset", "7200"},
                             {"127.0.0.1", "/s"},
                             "Time difference was greater was 1 hour, not synchronizing clock\n"
                             "You should first set the time manually to the approximate time\n"},
                    SyncCase{"NotSynchronized",
                             {"--leap", "3"},
                             {"127.0.0.1", "/s"},
                             "Server is not synchronized, not synchronizing clock\n"}),
    test::CaseName());

struct FailureCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> args;
    // The entire expected output, compared as plain text, so nothing in it is escaped.
    const char* line;
    // Zero unless a case sets it, which leaves that case without a lower bound on its run time.
    std::chrono::milliseconds atLeast{0};
};

class CliFailure : public Cli, public testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailure, PrintsOneLineAndExits1) {
    std::vector<std::string> options = GetParam().options;
    // Unlike in CliSync, an empty list stays empty and no responder starts, which leaves port 123
    // closed for the cases that need it so.
    if (!options.empty()) {
        options.insert(options.begin(), NTP_RESPONDER_BINARY);
    }
    const test::ProcessResult r = Run(options, GetParam().args);
    EXPECT_EQ(r.out, GetParam().line);
    EXPECT_EQ(r.exitStatus, 1);
    // Never much past the five-second wait for a reply (the run includes
    // making the namespace and starting the responders), never short of it.
    EXPECT_GE(r.elapsed, GetParam().atLeast);
    EXPECT_LT(r.elapsed, std::chrono::milliseconds(7000));
}

TEST_F(Cli, AReportThatCannotBeWrittenIsAFailure) {
    // Writing to /dev/full fails as on a full disk. Run would put the program first, so the shell
    // command is passed directly: the path after the script becomes $0, and exec makes the
    // program's exit status the one seen here.
    const test::ProcessResult r = test::RunInPrivateNetwork(
        {NTP_RESPONDER_BINARY}, {"sh", "-c", "exec \"$0\" 127.0.0.1 >/dev/full", TIMEPROBE_BINARY});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
}

// NoAnswer has a responder that stays silent, so the full wait passes before 10060; Refused has
// none, and the closed port gives 10061. The overlong name and the one with odd bytes and printf
// directives must end like any unknown name, with 11001.
INSTANTIATE_TEST_SUITE_P(
    Table, CliFailure,
    testing::Values(FailureCase{"NoAnswer",
                                {"--fault", "silent"},
                                {"127.0.0.1"},
                                "Failed to retrieve time from NTP server, Error:10060\n",
                                std::chrono::milliseconds(5000)},
                    FailureCase{"Refused",
                                {},
                                {"127.0.0.1"},
                                "Failed to retrieve time from NTP server, Error:10061\n"},
                    FailureCase{"Unresolvable",
                                {},
                                {"no-such-host.invalid"},
                                "Failed to retrieve time from NTP server, Error:11001\n"},
                    FailureCase{"HostileReply",
                                {"--fault", "wrong-originate"},
                                {"127.0.0.1"},
                                "Failed to retrieve time from NTP server, Error:13\n"},
                    FailureCase{"OverlongName",
                                {},
                                {std::string(5000, 'x')},
                                "Failed to retrieve time from NTP server, Error:11001\n"},
                    FailureCase{"BytesInTheName",
                                {},
                                {"\x01\xff\xfe%n%s.example"},
                                "Failed to retrieve time from NTP server, Error:11001\n"}),
    test::CaseName());

}  // namespace
