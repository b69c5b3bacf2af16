// Does any of the program's main paths leak, access memory wrongly or leave a descriptor open?
// Linux only: valgrind runs Linux programs.
// The program under valgrind's memcheck on its main paths: no invalid access,
// no leak, and no descriptor of its own still open at exit.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/emulation.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

// The descriptors that memcheck found open at exit and that the program did
// not inherit, as memcheck names them ("Open AF_INET socket 3: ...").
std::vector<std::string> OwnOpenDescriptors(const std::string& log) {
    static const std::regex kOpen("^==\\d+== (Open .*\\d+:.*)$");
    std::vector<std::string> own;
    std::istringstream lines(log);
    std::string line;
    std::string pending;
    while (std::getline(lines, line)) {
        if (!pending.empty()) {
            // The line after each entry says "<inherited from parent>" or
            // begins the backtrace of the call that opened it.
            if (line.find("<inherited from parent>") == std::string::npos) {
                own.push_back(pending);
            }
            pending.clear();
        }
        std::smatch open;
        if (std::regex_match(line, open, kOpen)) {
            pending = open[1].str();
        }
    }
    return own;
}

struct MemcheckCase {
    const char* name;
    std::vector<std::string> responder;  // empty: nothing listens
    const char* host;
    int exitStatus;
    const char* firstLine;
};

class Memcheck : public testing::TestWithParam<MemcheckCase> {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_PRIVATE_NETWORK();
        SKIP_UNDER_EMULATION(test::kValgrindRunsNativePrograms);
        if (test::RunProcess({"valgrind", "--version"}).exitStatus != 0) {
            GTEST_SKIP() << "valgrind is not installed (scripts/install-deps installs it)";
        }
    }
};

constexpr int kMemcheckError = 99;

TEST_P(Memcheck, LeavesNoLeakNoBadAccessAndNoOpenDescriptor) {
    const MemcheckCase& c = GetParam();
    // Every leak kind counts as an error, still-reachable blocks too: the
    // program frees all it takes, and glibc gives back what it keeps once
    // valgrind asks. The one block the linked-in C++ runtime keeps for good is
    // named in the suppressions file.
    const test::ProcessResult r = test::RunInPrivateNetwork(
        c.responder,
        {"valgrind", "--leak-check=full", "--show-leak-kinds=all", "--errors-for-leak-kinds=all",
         "--error-exitcode=" + std::to_string(kMemcheckError), "--track-fds=yes",
         "--suppressions=" MEMCHECK_SUPPRESSIONS, TIMEPROBE_BINARY, c.host});
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_TRUE(r.out.starts_with(c.firstLine)) << r.out;
    EXPECT_NE(r.err.find("ERROR SUMMARY: 0 errors"), std::string::npos) << r.err;
    EXPECT_EQ(OwnOpenDescriptors(r.err), std::vector<std::string>()) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Memcheck,
    testing::Values(MemcheckCase{"Success",
                                 {NTP_RESPONDER_BINARY},
                                 "127.0.0.1",
                                 0,
                                 "Time was successfully retrieved from NTP server\n"},
                    MemcheckCase{"TimeOut",
                                 {NTP_RESPONDER_BINARY, "--fault", "silent"},
                                 "::1",
                                 1,
                                 "Failed to retrieve time from NTP server, Error:10060\n"},
                    MemcheckCase{"Refused",
                                 {},
                                 "127.0.0.1",
                                 1,
                                 "Failed to retrieve time from NTP server, Error:10061\n"},
                    MemcheckCase{"RefusedReply",
                                 {NTP_RESPONDER_BINARY, "--fault", "wrong-originate"},
                                 "127.0.0.1",
                                 1,
                                 "Failed to retrieve time from NTP server, Error:13\n"},
                    MemcheckCase{"UnknownName",
                                 {},
                                 "no-such-host.invalid",
                                 1,
                                 "Failed to retrieve time from NTP server, Error:11001\n"}),
    test::CaseName());

TEST(MemcheckLog, NamesOnlyTheDescriptorsTheProgramOpened) {
    const std::string log =
        "==7== FILE DESCRIPTORS: 6 open (3 std) at exit.\n"
        "==7== Open file descriptor 4: /etc/hostname\n"
        "==7==    at 0x4955011: open (open64.c:41)\n"
        "==7== \n"
        "==7== Open AF_INET socket 3: 127.0.0.1:49802 <-> 127.0.0.1:9\n"
        "==7==    at 0x4967DC7: socket (syscall-template.S:120)\n"
        "==7== \n"
        "==7== Open file descriptor 251:\n"
        "==7==    <inherited from parent>\n"
        "==7== \n";
    EXPECT_EQ(OwnOpenDescriptors(log),
              (std::vector<std::string>{"Open file descriptor 4: /etc/hostname",
                                        "Open AF_INET socket 3: 127.0.0.1:49802 <-> 127.0.0.1:9"}));
}

}  // namespace
