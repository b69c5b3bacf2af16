// Does the running program hold the clock privilege, and nothing else, only for the step?
// What the running program holds while it waits for a reply, read from its
// /proc/PID/status by a shell beside it. Run as root in a private user
// namespace, where root holds every capability (over that namespace alone).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/emulation.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

constexpr std::uint64_t kClockBit = std::uint64_t{1} << 25;  // CAP_SYS_TIME

// Starts the command after "--", reads its capability sets a second into the
// responder's three-second hold, and waits for its end.
const char* const kReadStatusWhileHeld =
    "\"$0\" \"$@\" & pid=$!; sleep 1;"
    "grep -E '^(Cap(Inh|Prm|Eff|Amb)|NoNewPrivs):' /proc/$pid/status >&2; wait $pid";

std::map<std::string, std::uint64_t> CapabilitySets(const std::string& status) {
    std::map<std::string, std::uint64_t> sets;
    const std::regex line("(Cap[A-Za-z]+|NoNewPrivs):\\s*([0-9a-f]+)");
    for (auto it = std::sregex_iterator(status.begin(), status.end(), line);
         it != std::sregex_iterator(); ++it) {
        sets[(*it)[1].str()] = std::stoull((*it)[2].str(), nullptr, 16);
    }
    return sets;
}

struct PrivilegeCase {
    const char* name;
    std::vector<std::string> command;  // timeprobe's path is put first, or after a launcher
    std::uint64_t permitted;
};

class LeastPrivilege : public testing::TestWithParam<PrivilegeCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

TEST_P(LeastPrivilege, OnlyTheClockPrivilegeIsKeptAndOnlyForTheStep) {
    std::vector<std::string> command = {"sh", "-c", kReadStatusWhileHeld};
    command.insert(command.end(), GetParam().command.begin(), GetParam().command.end());
    const test::ProcessResult r =
        test::RunInPrivateNetwork({NTP_RESPONDER_BINARY, "--hold-ms", "3000"}, command);
    EXPECT_TRUE(r.out.starts_with("Time was successfully retrieved from NTP server\n")) << r.out;

    const auto sets = CapabilitySets(r.err);
    ASSERT_EQ(sets.size(), 5u) << r.err;
    EXPECT_EQ(sets.at("CapPrm"), GetParam().permitted) << r.err;
    EXPECT_EQ(sets.at("CapEff"), 0u) << r.err;  // enabled only around the change
    EXPECT_EQ(sets.at("CapInh"), 0u) << r.err;
    EXPECT_EQ(sets.at("CapAmb"), 0u) << r.err;
    // No exec could gain more than is left here, not even root's.
    EXPECT_EQ(sets.at("NoNewPrivs"), 1u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeastPrivilege,
    testing::Values(PrivilegeCase{"WithoutSync", {TIMEPROBE_BINARY, "127.0.0.1"}, 0},
                    PrivilegeCase{"WithSync", {TIMEPROBE_BINARY, "127.0.0.1", "/s"}, kClockBit},
                    // As the boot-time unit starts it (AmbientCapabilities=):
                    // the clock privilege inheritable and ambient, which must not stay.
                    PrivilegeCase{"WithSyncFromAnAmbientSet",
                                  {"setpriv", "--inh-caps", "+sys_time", "--ambient-caps",
                                   "+sys_time", "--", TIMEPROBE_BINARY, "127.0.0.1", "/s"},
                                  kClockBit},
                    // Root without the clock privilege keeps nothing, /s or not.
                    PrivilegeCase{"WithSyncButNoClockPrivilege",
                                  {"setpriv", "--bounding-set", "-sys_time", "--", TIMEPROBE_BINARY,
                                   "127.0.0.1", "/s"},
                                  0}),
    test::CaseName());

// With /s, a run that will not step gives up the clock privilege as soon as
// it knows, before it prints another line. strace holds the program at the
// system call named while the shell beside it reads its capability sets a
// second into the three-second hold: the write of the line that says
// why (only writes to the output file count, -P: a sanitizer's runtime
// writes to pipes of its own), or the end of a run that has no line left to
// print. The first argument is the file that standard output goes to.
// What is printed after the report reaches write(2) only when the run ends,
// its output being fully buffered, so this sees the process as it leaves;
// the moment each line is handed to the C library is
// printed_while_held_test.cpp's.
const char* const kReadStatusAtTheHold =
    "out=$1; shift; \"$@\" >\"$out\" & tracer=$!; sleep 1;"
    "read -r pid rest < /proc/$tracer/task/$tracer/children;"
    "grep -E '^Cap(Inh|Prm|Eff|Amb):' /proc/$pid/status >&2; wait $tracer";

struct NoStepCase {
    const char* name;
    std::vector<std::string> serving;  // the responder's options
    const char* host;
    const char* hold;      // strace's injection that holds the program
    const char* lastLine;  // of standard output, held at its write; nullptr: to a full disk
};

const char* const kAtTheSecondWrite = "inject=write:delay_enter=3000000:when=2";

class GivenUpWithoutAStep : public testing::TestWithParam<NoStepCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

TEST_P(GivenUpWithoutAStep, HoldsNoClockPrivilegeAtTheLineThatSaysWhy) {
    SKIP_UNDER_EMULATION(test::kStraceSeesTheEmulator);
    const NoStepCase& c = GetParam();
    std::vector<std::string> responder = c.serving;
    responder.insert(responder.begin(), NTP_RESPONDER_BINARY);
    const test::TemporaryFolder folder;
    const bool toFullDisk = c.lastLine == nullptr;
    const std::string out = toFullDisk ? "/dev/full" : folder.Path() + "/out";
    std::vector<std::string> command = {"sh",  "-c", kReadStatusAtTheHold, "sh", out, "strace",
                                        "-qq", "-o", "/dev/null"};
    if (!toFullDisk) {
        command.insert(command.end(), {"-P", out});
    }
    command.insert(command.end(), {"-e", c.hold, TIMEPROBE_BINARY, c.host, "/s"});
    const test::ProcessResult r = test::RunInPrivateNetwork(responder, test::UnderPtrace(command));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    if (!toFullDisk) {
        std::ifstream file(out);
        const std::string printed{std::istreambuf_iterator<char>(file), {}};
        EXPECT_TRUE(printed.ends_with(c.lastLine)) << printed;
    }

    const auto sets = CapabilitySets(r.err);
    ASSERT_EQ(sets.size(), 4u) << r.err;
    for (const auto& [set, bits] : sets) {
        EXPECT_EQ(bits & kClockBit, 0u) << set << " still holds CAP_SYS_TIME\n" << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GivenUpWithoutAStep,
    testing::Values(
        // Nothing listens there: the query fails, and its line is the only write.
        NoStepCase{"FailedQuery",
                   {},
                   "127.0.0.2",
                   "inject=write:delay_enter=3000000:when=1",
                   "Failed to retrieve time from NTP server, Error:10061\n"},
        // The report's write fails; held at the end of the run.
        NoStepCase{
            "UnwritableReport", {}, "127.0.0.1", "inject=exit_group:delay_enter=3000000", nullptr},
        // The report is the first write, the refusal the second.
        NoStepCase{"NotSynchronized",
                   {"--leap", "3"},
                   "127.0.0.1",
                   kAtTheSecondWrite,
                   "Server is not synchronized, not synchronizing clock\n"},
        NoStepCase{"KissOfDeath",
                   {"--stratum", "0"},
                   "127.0.0.1",
                   kAtTheSecondWrite,
                   "Server is not synchronized, not synchronizing clock\n"},
        NoStepCase{"OverAnHour",
                   {"--offset", "7200"},
                   "127.0.0.1",
                   kAtTheSecondWrite,
                   "You should first set the time manually to the approximate time\n"}),
    test::CaseName());

// Where the kernel refuses capset (a seccomp filter, a security module), a
// run that went on regardless would keep every capability it started with,
// and say nothing. strace makes capset fail from its Nth call on; the
// program runs as root of the private user namespace, with every capability
// (CAP_SYS_TIME among them) over that namespace alone, so a step it tried
// would be refused by the kernel all the same, and would show in the trace.
// The run says why, ends with 1 and never reaches the clock.
struct CapsetRefusedCase {
    const char* name;
    const char* injection;
    std::vector<std::string> args;
    const char* firstLine;  // of standard output
    const char* lastLine;
};

class CapsetRefused : public testing::TestWithParam<CapsetRefusedCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

TEST_P(CapsetRefused, TheRunSaysSoEndsWith1AndNeverSteps) {
    SKIP_UNDER_EMULATION(test::kStraceSeesTheEmulator);
    const CapsetRefusedCase& c = GetParam();
    std::vector<std::string> command = {
        "strace", "-f",        "-qq",           "-e", "trace=capset,clock_adjtime,clock_settime",
        "-e",     c.injection, TIMEPROBE_BINARY};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const test::ProcessResult r = test::RunInPrivateNetwork(
        {NTP_RESPONDER_BINARY, "--offset", "2.5"}, test::UnderPtrace(command));
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with(c.firstLine)) << r.out;
    EXPECT_TRUE(r.out.ends_with(c.lastLine)) << r.out;
    EXPECT_NE(r.err.find("(INJECTED)"), std::string::npos) << "not refused:\n" << r.err;
    EXPECT_EQ(r.err.find("clock_adjtime"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("clock_settime"), std::string::npos) << r.err;
}

const char* const kEveryCapset = "inject=capset:error=EPERM";
const char* const kReport = "Time was successfully retrieved from NTP server\n";

INSTANTIATE_TEST_SUITE_P(Table, CapsetRefused,
                         testing::Values(
                             // Root starts with the clock privilege enabled, and cannot disable it.
                             CapsetRefusedCase{"AtTheStart",
                                               kEveryCapset,
                                               {"127.0.0.1", "/s"},
                                               "Failed to disable the right to set the clock\n",
                                               "Failed to disable the right to set the clock\n"},
                             CapsetRefusedCase{"AtTheStartWithoutSync",
                                               kEveryCapset,
                                               {"127.0.0.1"},
                                               "Failed to disable the right to set the clock\n",
                                               "Failed to disable the right to set the clock\n"},
                             // Disabled, but every other capability still held.
                             CapsetRefusedCase{"KeepingOnlyTheClockPrivilege",
                                               "inject=capset:error=EPERM:when=2+",
                                               {"127.0.0.1", "/s"},
                                               "Failed to give up privileges, Error:1314\n",
                                               "Failed to give up privileges, Error:1314\n"},
                             // Held alone, and then not to be enabled for the step.
                             CapsetRefusedCase{"EnablingTheClockPrivilege",
                                               "inject=capset:error=EPERM:when=3+",
                                               {"127.0.0.1", "/s"},
                                               kReport,
                                               "Failed to set the local time. Error:1314\n"}),
                         test::CaseName());

}  // namespace
