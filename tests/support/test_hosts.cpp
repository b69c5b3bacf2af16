/*
 * Runs this same test program a second time inside a private namespace and judges that run from
 * outside. The outer test counts the tests that match a filter, starts the inner run with a marker
 * variable, and compares the number passed with the count. In the inner run the fixture finds the
 * marker and the namespace and lets its tests go on; elsewhere it skips them.
 */
#include "tests/support/test_hosts.h"

#include <netdb.h>
#include <stdlib.h>

#include <cstring>
#include <sstream>

#include "tests/support/posix/user_namespace.h"
#include "tests/support/private_network.h"

namespace test {
namespace {

constexpr const char* kInsideVariable = "TIMEPROBE_INSIDE_TEST_HOSTS";

// How many tests this program lists for `filter`: gtest lists each test
// indented under its suite's line.
int ListedTests(const std::string& filter) {
    const ProcessResult list =
        RunProcess(ThisProgramAgain({"--gtest_list_tests", "--gtest_filter=" + filter}));
    std::istringstream lines(list.out);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        // A listing of "Suite.", "  A" and "  B" on three lines counts as 2.
        count += line.starts_with("  ") ? 1 : 0;
    }
    return count;
}

}  // namespace

const char* const kTwoFamilyHosts =
    "::1 dual.test\n"
    "127.0.0.1 dual.test\n"
    "::1 fail.test\n"
    "192.0.2.1 fail.test\n";

ProcessResult RunInTestHosts(const std::string& filter, const std::string& hostsLines,
                             const std::vector<std::string>& responder) {
    // The default result has exit status -1, so the caller sees a failed run.
    if (ThisProgram().empty()) {
        return ProcessResult{};
    }
    // Set through `env`, the variable reaches the inner run alone and never this process's own
    // environment.
    std::vector<std::string> command = {"env", std::string(kInsideVariable) + "=1"};
    const std::vector<std::string> self = ThisProgramAgain({"--gtest_filter=" + filter});
    command.insert(command.end(), self.begin(), self.end());
    return RunInPrivateNetwork(responder, command, hostsLines);
}

bool InsideTestHosts() {
    // The variable alone could leak into an ordinary run, which would then
    // resolve the test names through this machine's own resolver: the run
    // must also be in a user namespace of its own.
    const char* variable = getenv(kInsideVariable);
    return InOwnUserNamespace() && variable != nullptr && variable[0] == '1';
}

void InTestHostsOnly::SetUp() {
    if (!InsideTestHosts()) {
        GTEST_SKIP() << "runs inside its own namespace, started by a test named ...InTestHosts";
    }
}

std::vector<Endpoint> InTestHostsOnly::Resolve(const char* name) {
    // The family stays unspecified, so both IPv4 and IPv6 addresses come back; naming one socket
    // type avoids an entry per type for the same address.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::vector<Endpoint> addresses;
    if (getaddrinfo(name, "1", &hints, &list) == 0) {
        for (const addrinfo* e = list; e != nullptr; e = e->ai_next) {
            Endpoint a;
            std::memcpy(&a.record, e->ai_addr, e->ai_addrlen);
            a.length = static_cast<int>(e->ai_addrlen);
            addresses.push_back(a);
        }
        freeaddrinfo(list);
    }
    return addresses;
}

void ExpectPassingInTestHosts(const std::string& filter, const std::string& hostsLines,
                              const std::vector<std::string>& responder) {
    SKIP_WITHOUT_PRIVATE_NETWORK();
    const int listed = ListedTests(filter);
    // A filter that matches nothing would otherwise run no tests and could look like success.
    ASSERT_GT(listed, 0) << "no test of this program matches " << filter;
    const ProcessResult run = RunInTestHosts(filter, hostsLines, responder);
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    // Skipped tests leave the exit status at 0 but are not in gtest's passed count: with 2 listed
    // and 1 skipped, the summary says "1 test" and the search for "2 test" fails. Stopping at
    // "test" matches the singular and the plural.
    const std::string passed = "[  PASSED  ] " + std::to_string(listed) + " test";
    EXPECT_NE(run.out.find(passed), std::string::npos) << run.out;
}

}  // namespace test
