// Does the Linux program, run as a user runs it, print each line and status as documented?
// Linux only: the Linux program in private namespaces (tests/wine runs
// timeprobe.exe so).
// The program as a user meets it: a real process, its output and its exit
// status, against our responder on port 123 in a private network namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/emulation.h"
#include "tests/support/failure_case.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

const std::string kUsage =
    "timeprobe host [/s]\n"
    "where host is the NTP server address and\n"
    "/s means synchronize the time instead of just displaying the retrieved values\n";

std::vector<std::string> Args(std::vector<std::string> tail) {
    tail.insert(tail.begin(), TIMEPROBE_BINARY);
    return tail;
}

class Cli : public testing::Test {
  protected:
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

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, PrintsTheThreeLinesAndExits2) {
    const test::ProcessResult r = test::RunProcess(Args(GetParam().args));
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, Usage,
                         testing::Values(UsageCase{"NoParameters", {}},
                                         UsageCase{"OptionAlone", {"/s"}},
                                         UsageCase{"DashOptionAlone", {"-s"}},
                                         UsageCase{"OnlyOptions", {"/s", "/x", "-sync"}},
                                         // An empty host is no host.
                                         UsageCase{"EmptyHost", {""}},
                                         UsageCase{"EmptyHostWithSync", {"", "/s"}}),
                         test::CaseName());

// "DD/MM/YYYY, HH:MM:SS.mmm" in UTC, as the report prints it, in milliseconds
// since 1970.
std::int64_t ParseDateMs(const std::string& date) {
    std::tm utc{};
    const char* rest = strptime(date.c_str(), "%d/%m/%Y, %H:%M:%S", &utc);
    if (rest == nullptr || *rest != '.') {
        return -1;
    }
    return std::int64_t{timegm(&utc)} * 1000 + std::stoi(rest + 1);
}

std::int64_t MsSince1970(std::chrono::system_clock::time_point instant) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch())
        .count();
}

// The four dates of a report (ms since 1970) and its delay and offset (s).
struct Report {
    std::int64_t originate, receive, transmit, destination;
    double delay, offset;
};

// The report as the program prints it, with `tail` after the offset line.
std::optional<Report> ParseReport(const std::string& out, const std::string& tail) {
    const std::string date = "(\\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d:\\d\\d\\.\\d{3})";
    const std::string lines[] = {
        "Time was successfully retrieved from NTP server",
        "                            DD/MM/YYYY  HH:MM:SS.MS",
        "Client Originate Date was   " + date,
        "Server Receive Date was     " + date,
        "Server Transmit Date was    " + date,
        "Client Destination Date was " + date,
        "Round trip delay was (-?\\d+\\.\\d{6}) seconds",
        "Local clock offset was (-?\\d+\\.\\d{6}) seconds",
    };
    std::string pattern;
    for (const std::string& line : lines) {
        pattern += line + "\n";
    }
    const std::regex report(pattern + tail);
    std::smatch m;
    if (!std::regex_match(out, m, report)) {
        return std::nullopt;
    }
    return Report{ParseDateMs(m[1]), ParseDateMs(m[2]), ParseDateMs(m[3]),
                  ParseDateMs(m[4]), std::stod(m[5]),   std::stod(m[6])};
}

// The delay and the offset are the protocol's, from the report's own dates:
// delay = (T4 - T1) - (T3 - T2) and offset = ((T2 - T1) + (T3 - T4)) / 2.
// The dates show whole milliseconds, so each result may be a few off.
void ExpectDelayAndOffsetOfTheDates(const Report& r) {
    constexpr double kDateRounding = 0.0025;
    const auto seconds = [](std::int64_t ms) { return static_cast<double>(ms) / 1000.0; };
    const double t1 = seconds(r.originate), t2 = seconds(r.receive), t3 = seconds(r.transmit),
                 t4 = seconds(r.destination);
    EXPECT_NEAR(r.delay, (t4 - t1) - (t3 - t2), kDateRounding);
    EXPECT_NEAR(r.offset, ((t2 - t1) + (t3 - t4)) / 2, kDateRounding);
}

TEST_F(Cli, ReportsEveryValueInItsFormat) {
    const auto before = std::chrono::system_clock::now();
    const test::ProcessResult r =
        Run({NTP_RESPONDER_BINARY, "--fixed-time", "2024-01-05T09:03:07.250Z", "--hold-ms", "500",
             "--stratum", "4", "--leap", "1"},
            {"127.0.0.1"});
    const auto after = std::chrono::system_clock::now();
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");

    const std::optional<Report> report =
        ParseReport(r.out, "Response Stratum: 4\nResponse Leap Indicator: 1\n");
    ASSERT_TRUE(report) << r.out;
    // The server's dates are its stopped clock, then that plus the hold.
    EXPECT_EQ(report->receive, ParseDateMs("05/01/2024, 09:03:07.250"));
    EXPECT_EQ(report->transmit, ParseDateMs("05/01/2024, 09:03:07.750"));
    // Our own clock stamps the first and the last, in the order of the run.
    EXPECT_GE(report->originate, MsSince1970(before));
    EXPECT_LE(report->originate, report->destination);
    EXPECT_LE(report->destination, MsSince1970(after));
    // The server held the request for 500 ms: the delay leaves that out.
    ExpectDelayAndOffsetOfTheDates(*report);
}

TEST_F(Cli, ShowsAPositiveOffsetWithSixDecimals) {
    const test::ProcessResult r = Run({NTP_RESPONDER_BINARY, "--offset", "2.5"}, {"127.0.0.1"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::optional<Report> report =
        ParseReport(r.out, "Response Stratum: 2\nResponse Leap Indicator: 0\n");
    ASSERT_TRUE(report) << r.out;
    ExpectDelayAndOffsetOfTheDates(*report);
    // Loose enough for a loaded machine, tight enough to see the sign and size.
    EXPECT_NEAR(report->offset, 2.5, 0.1);
}

struct HostCase {
    const char* name;
    std::vector<std::string> args;
    const char* hosts;
};

class CliHost : public Cli, public testing::WithParamInterface<HostCase> {};

TEST_P(CliHost, QueriesTheFirstPlainParameterThatIsNotEmpty) {
    const test::ProcessResult r = Run({NTP_RESPONDER_BINARY}, GetParam().args, GetParam().hosts);
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("Time was successfully retrieved from NTP server\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliHost,
    testing::Values(HostCase{"IPv6", {"::1"}, ""},
                    HostCase{"ByName", {"localhost"}, "127.0.0.1 localhost\n"},
                    HostCase{"TwoPlainParameters", {"127.0.0.1", "no.such.host"}, ""},
                    // An empty one leaves the host to the next.
                    HostCase{"EmptyThenHost", {"", "127.0.0.1"}, ""},
                    // Without an option character, s is a server's name.
                    HostCase{"SThenHost", {"s", "no.such.host"}, "127.0.0.1 s\n"},
                    HostCase{"LongerOptionIsNotSync", {"127.0.0.1", "/sync"}, ""}),
    test::CaseName());

struct SyncCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> args;
    const char* tail;
};

class CliSync : public Cli, public testing::WithParamInterface<SyncCase> {};

// The namespace's root holds CAP_SYS_TIME over its own namespace alone, so the
// kernel refuses to set the clock: this machine's clock is never touched.
TEST_P(CliSync, PrintsTheReportThenTheStepAndExits1) {
    std::vector<std::string> options = GetParam().options;
    options.insert(options.begin(), NTP_RESPONDER_BINARY);
    const test::ProcessResult r = Run(options, GetParam().args);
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
    EXPECT_EQ(r.exitStatus, 1);
}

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

using test::FailureCase;

class CliFailure : public Cli, public testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailure, PrintsOneLineAndExits1) {
    std::vector<std::string> options = GetParam().options;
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
    const test::ProcessResult r = test::RunInPrivateNetwork(
        {NTP_RESPONDER_BINARY}, {"sh", "-c", "exec \"$0\" 127.0.0.1 >/dev/full", TIMEPROBE_BINARY});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
}

// The report leaves in one write; with /s that write comes before the clock
// is asked to move, and the step's line follows in a write of its own.
// The lines of an strace log about standard output and the clock; a
// sanitized build's runtime writes to descriptors of its own as well.
std::string WritesAndClockCalls(const std::string& log) {
    std::istringstream lines(log);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("write(1,") || line.starts_with("clock_adjtime(")) {
            kept += line + "\n";
        }
    }
    return kept;
}

TEST_F(Cli, TheReportIsOneWriteAndWithSyncItLeavesBeforeTheStep) {
    SKIP_UNDER_EMULATION(test::kStraceSeesTheEmulator);
    const std::vector<std::string> trace = {
        "strace", "-qq", "-e", "trace=write,clock_adjtime", "-e", "signal=none", "-s", "0"};
    std::vector<std::string> plain = trace;
    plain.insert(plain.end(), {TIMEPROBE_BINARY, "127.0.0.1"});
    const test::ProcessResult report =
        test::RunInPrivateNetwork({NTP_RESPONDER_BINARY}, test::UnderPtrace(plain));
    ASSERT_EQ(report.exitStatus, 0) << report.out << report.err;
    EXPECT_TRUE(std::regex_match(WritesAndClockCalls(report.err),
                                 std::regex("write\\(1, \"\"\\.\\.\\., \\d+\\)\\s+= \\d+\n")))
        << report.err;

    std::vector<std::string> sync = trace;
    sync.insert(sync.end(), {TIMEPROBE_BINARY, "127.0.0.1", "/s"});
    const test::ProcessResult step =
        test::RunInPrivateNetwork({NTP_RESPONDER_BINARY}, test::UnderPtrace(sync));
    EXPECT_EQ(step.exitStatus, 1) << step.out << step.err;
    // The first write is the whole report, up to its last line.
    const std::size_t reportEnd = step.out.find("Response Leap Indicator: 0\n");
    ASSERT_NE(reportEnd, std::string::npos) << step.out;
    const std::string reportLength =
        std::to_string(reportEnd + std::string("Response Leap Indicator: 0\n").size());
    EXPECT_TRUE(std::regex_match(
        WritesAndClockCalls(step.err),
        std::regex("write\\(1, \"\"\\.\\.\\., " + reportLength + "\\)\\s+= " + reportLength +
                   "\nclock_adjtime\\(.*\\) = -1 EPERM .*\n"
                   "write\\(1, \"\"\\.\\.\\., \\d+\\)\\s+= \\d+\n")))
        << step.err;
}

// The deadline of the wait for a reply goes on through a suspend of the
// machine; poll's own time-out does not (CLOCK_MONOTONIC stands still). No
// poll is longer than a second, so a wait across a suspend ends within a
// second of the resume, not the whole rest of its time later. (That the turns
// still make up the whole five seconds, CliFailure's NoAnswer shows.)
TEST_F(Cli, TheWaitForAReplyIsMadeInTurnsOfASecondAtMost) {
    SKIP_UNDER_EMULATION(test::kStraceSeesTheEmulator);
    const test::ProcessResult r = test::RunInPrivateNetwork(
        {NTP_RESPONDER_BINARY, "--fault", "silent"},
        test::UnderPtrace({"strace", "-qq", "-e", "trace=poll", "-e", "signal=none",
                           TIMEPROBE_BINARY, "127.0.0.1"}));
    EXPECT_EQ(r.out, "Failed to retrieve time from NTP server, Error:10060\n");
    const std::regex pollCall("poll\\(\\[\\{fd=\\d+, events=POLLIN\\}\\], 1, (\\d+)\\)");
    long long longest = 0;
    int turns = 0;
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), pollCall);
         it != std::sregex_iterator(); ++it) {
        longest = std::max(longest, std::stoll((*it)[1].str()));
        ++turns;
    }
    EXPECT_GT(turns, 1) << r.err;
    EXPECT_LE(longest, 1000) << r.err;
}

// The request's cookie comes from the system's random source or not at all:
// a failed read fails the query with its number, and no request leaves.
struct RandomFailureCase {
    const char* name;
    const char* injected;  // the errno that getrandom returns
    const char* line;
};

class CliRandomFailure : public Cli, public testing::WithParamInterface<RandomFailureCase> {};

TEST_P(CliRandomFailure, FailsTheQueryAndSendsNothing) {
    SKIP_UNDER_EMULATION(test::kStraceSeesTheEmulator);
    const test::ProcessResult r = test::RunInPrivateNetwork(
        {NTP_RESPONDER_BINARY},
        test::UnderPtrace({"strace", "-qq", "-e", "trace=getrandom,sendto,sendmsg", "-e",
                           std::string("inject=getrandom:error=") + GetParam().injected, "-s", "0",
                           TIMEPROBE_BINARY, "127.0.0.1"}));
    EXPECT_EQ(r.out, GetParam().line);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err.find("send"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliRandomFailure,
    testing::Values(RandomFailureCase{"NoSuchCall", "ENOSYS",
                                      "Failed to retrieve time from NTP server, Error:50\n"},
                    RandomFailureCase{"FilteredOut", "EPERM",
                                      "Failed to retrieve time from NTP server, Error:1314\n"}),
    test::CaseName());

// Standard output that takes nothing: a full disk, or a pipe whose reader has
// gone (the sleep lets `true` end first). Every such run ends with 1, never
// with SIGPIPE; with /s the report is written before the step, so the clock is
// never asked to move (strace would show the call, which the namespace refuses).
struct UnwritableCase {
    const char* name;
    const char* sink;
    std::vector<std::string> args;
};

const char* const kToFullDisk =
    "strace -qq -e trace=clock_settime,clock_adjtime -e signal=none \"$0\" \"$@\" >/dev/full;"
    "echo \"status=$?\" >&2";
const char* const kToClosedPipe =
    "{ sleep 0.5; strace -qq -e trace=clock_settime,clock_adjtime -e signal=none \"$0\" \"$@\";"
    "echo \"status=$?\" >&2; } | true";

class CliUnwritable : public Cli, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(CliUnwritable, ExitsWith1AndLeavesTheClockAlone) {
    std::vector<std::string> command = {"sh", "-c", GetParam().sink, TIMEPROBE_BINARY};
    command.insert(command.end(), GetParam().args.begin(), GetParam().args.end());
    const test::ProcessResult r =
        test::RunInPrivateNetwork({NTP_RESPONDER_BINARY}, test::UnderPtrace(command));
    EXPECT_EQ(r.err, "status=1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliUnwritable,
    testing::Values(UnwritableCase{"FullDiskWithSync", kToFullDisk, {"127.0.0.1", "/s"}},
                    UnwritableCase{"ClosedPipe", kToClosedPipe, {"127.0.0.1"}},
                    UnwritableCase{"ClosedPipeWithSync", kToClosedPipe, {"127.0.0.1", "/s"}},
                    UnwritableCase{"ClosedPipeFailedQuery", kToClosedPipe, {"127.0.0.2"}},
                    // 2 says that the usage text was shown; here it was not.
                    UnwritableCase{"ClosedPipeUsage", kToClosedPipe, {}}),
    test::CaseName());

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
