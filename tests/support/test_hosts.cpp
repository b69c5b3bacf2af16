#include "tests/support/test_hosts.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <fstream>

namespace test {
namespace {
constexpr const char* kInsideVariable = "TIMEPROBE_INSIDE_TEST_HOSTS";
}

ProcessResult RunInTestHosts(const std::string& filter, const std::string& hostsLines) {
    TemporaryFolder folder;
    const std::string hosts = folder.Path() + "/hosts";
    const std::string nsswitch = folder.Path() + "/nsswitch.conf";
    std::ofstream(hosts) << hostsLines;
    std::ofstream(nsswitch) << "hosts: files\n";

    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return ProcessResult{};
    }
    const std::string script =
        "mount --bind \"$1\" /etc/hosts && mount --bind \"$2\" /etc/nsswitch.conf && "
        "ip link set lo up && exec env " +
        std::string(kInsideVariable) + "=1 \"$3\" \"$4\"";
    return RunProcess({"unshare", "-rmn", "sh", "-c", script, "sh", hosts, nsswitch,
                       std::string(self, static_cast<std::size_t>(length)),
                       "--gtest_filter=" + filter});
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
