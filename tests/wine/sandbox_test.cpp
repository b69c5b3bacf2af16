// Does every Windows program run where the kernel would refuse it the clock?
// Debian 12's Wine makes no clock-setting system call for a Windows program
// that sets the time (it answers the program itself), but other Wine builds
// have set the host's clock, so the wrapper must never let a Windows program
// run where the kernel would take such a call: these tests look at the Wine
// process itself while it runs, started from outside any namespace and from
// inside a test's private network.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"
#include "tests/wine/windows_program.h"

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every process's parent, from /proc.
std::map<pid_t, pid_t> Parents() {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
        const std::string stat = ReadAll(entry.path() / "stat");
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(end + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent) {
            parents[std::stoi(name)] = parent;
        }
    }
    return parents;
}

// The Wine process among the descendants of `root`: the one whose program
// is Wine's and whose command line names timeprobe.exe.
std::optional<pid_t> WineProcessUnder(pid_t root) {
    const std::map<pid_t, pid_t> parents = Parents();
    for (const auto& [pid, parent] : parents) {
        pid_t up = parent;
        for (int depth = 0; up > 1 && up != root && depth < 32; ++depth) {
            const auto next = parents.find(up);
            up = next == parents.end() ? 0 : next->second;
        }
        if (up != root) {
            continue;
        }
        std::error_code error;
        const std::string program =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        if (!error && program.find("/wine/") != std::string::npos &&
            ReadAll("/proc/" + std::to_string(pid) + "/cmdline").find("timeprobe.exe") !=
                std::string::npos) {
            return pid;
        }
    }
    return std::nullopt;
}

struct SandboxCase {
    const char* name;
    // The command, given the wrapper's command line for timeprobe.exe; the
    // program is left waiting five seconds for an answer.
    std::vector<std::string> (*command)(const std::vector<std::string>& underWine);
};

class WindowsSandbox : public testing::TestWithParam<SandboxCase> {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOWS_PROGRAM();
        SKIP_WITHOUT_PRIVATE_NETWORK();
    }
};

TEST_P(WindowsSandbox, WineRunsInAUserNamespaceWithoutTheClockPrivilege) {
    test::BackgroundProcess run(GetParam().command(test::UnderWine({"127.0.0.1"})));
    std::optional<pid_t> wine;
    for (const auto deadline = std::chrono::steady_clock::now() + 4s;
         !wine && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        wine = WineProcessUnder(run.Pid());
    }
    ASSERT_TRUE(wine) << "no Wine process running timeprobe.exe was seen";
    const std::string proc = "/proc/" + std::to_string(*wine);
    const std::string uidMap = ReadAll(proc + "/uid_map");
    const std::string status = ReadAll(proc + "/status");
    // Seen: the program need not wait out its five seconds. The run then
    // ends by itself, and so clears up what it started (a signal to the run
    // itself would leave its responders to their lifetime).
    kill(*wine, SIGKILL);
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         run.Running() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
    }

    // Not the machine's own user namespace, whose map is the identity.
    std::istringstream map(uidMap);
    std::uint64_t inside = 0, outside = 0, count = 0;
    ASSERT_TRUE(map >> inside >> outside >> count) << uidMap;
    EXPECT_NE(count, 4294967295u) << "Wine runs in the machine's own user namespace";

    // CAP_SYS_TIME (bit 25) is out of the bounding set.
    const std::size_t line = status.find("\nCapBnd:");
    ASSERT_NE(line, std::string::npos) << status;
    const std::uint64_t bounding = std::stoull(status.substr(line + 8), nullptr, 16);
    EXPECT_EQ((bounding >> 25) & 1, 0u) << status;
}

std::vector<std::string> FromOutside(const std::vector<std::string>& underWine) {
    // Nothing listens in the namespace that the wrapper makes; Wine's
    // connected datagram socket does not see the refusal and waits.
    return underWine;
}

std::vector<std::string> FromAPrivateNetwork(const std::vector<std::string>& underWine) {
    std::vector<std::string> argv = {
        "unshare", "-rmn", IN_PRIVATE_NETWORK_SCRIPT, NTP_RESPONDER_BINARY, "--fault",
        "silent",  "--"};
    argv.insert(argv.end(), underWine.begin(), underWine.end());
    return argv;
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsSandbox,
                         testing::Values(SandboxCase{"FromOutside", FromOutside},
                                         SandboxCase{"FromAPrivateNetwork", FromAPrivateNetwork}),
                         test::CaseName());

}  // namespace
