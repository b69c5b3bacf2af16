#include "tests/support/private_network.h"

#include <fstream>

namespace test {

ProcessResult RunInPrivateNetwork(const std::vector<std::string>& responder,
                                  const std::vector<std::string>& command,
                                  const std::string& hostsLines) {
    TemporaryFolder folder;
    const std::string hosts = folder.Path() + "/hosts";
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
