/*
 * Checks once whether private namespaces work here, and builds the command line that runs a
 * program inside one through a script, with a hosts file made for that call.
 */
#include "tests/support/private_network.h"

#include <fstream>

namespace test {

bool PrivateNetworkAvailable(std::string* why) {
    // The static keeps the first answer for the whole program. A probe killed at 10 seconds has
    // exit status -1 and counts as unavailable.
    static const ProcessResult probe =
        RunProcess({"unshare", "-rn", "ip", "link", "set", "lo", "up"}, std::chrono::seconds(10));
    if (probe.exitStatus == 0) {
        return true;
    }
    *why = "cannot make a private network namespace with 'unshare -rn' and 'ip': " + probe.err;
    return false;
}

ProcessResult RunInPrivateNetwork(const std::vector<std::string>& responder,
                                  const std::vector<std::string>& command,
                                  const std::string& hostsLines) {
    TemporaryFolder folder;
    const std::string hosts = folder.Path() + "/hosts";
    // The unnamed stream closes at the end of this statement, so the lines are on disk before the
    // script starts.
    std::ofstream(hosts) << hostsLines;
    std::vector<std::string> argv = {"unshare", "-rmn", IN_PRIVATE_NETWORK_SCRIPT, "--hosts",
                                     hosts};
    if (responder.empty()) {
        argv.push_back("none");
    } else {
        argv.insert(argv.end(), responder.begin(), responder.end());
    }
    argv.push_back("--");
    argv.insert(argv.end(), command.begin(), command.end());
    return RunProcess(argv);
}

}  // namespace test
