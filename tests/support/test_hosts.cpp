#include "tests/support/test_hosts.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "tests/support/private_network.h"

namespace test {
namespace {
constexpr const char* kInsideVariable = "TIMEPROBE_INSIDE_TEST_HOSTS";
}

ProcessResult RunInTestHosts(const std::string& filter, const std::string& hostsLines,
                             const std::vector<std::string>& responder) {
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return ProcessResult{};
    }
    return RunInPrivateNetwork(
        responder,
        {"env", std::string(kInsideVariable) + "=1",
         std::string(self, static_cast<std::size_t>(length)), "--gtest_filter=" + filter},
        hostsLines);
}

bool InsideTestHosts() {
    // The variable alone could leak into an ordinary run, which would then
    // resolve the test names through this machine's own resolver: the run
    // must also be in a user namespace of its own.
    std::ifstream map("/proc/self/uid_map");
    std::string inside, outside, count;
    map >> inside >> outside >> count;
    const bool ownNamespace = !(inside == "0" && outside == "0" && count == "4294967295");
    const char* variable = getenv(kInsideVariable);
    return ownNamespace && variable != nullptr && variable[0] == '1';
}

}  // namespace test
