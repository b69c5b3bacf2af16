#include "tests/support/chrony_server.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace test {
namespace {

// The tests take chronyd from Debian's package unpacked into the build tree
// (scripts/get-chronyd), so that no chrony service need be installed; a
// machine that has chrony installed lends its own.
std::string ChronydPath() {
    for (const char* const path : {CHRONYD_BINARY, "/usr/sbin/chronyd"}) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return "";
}

}  // namespace

ChronyServer::ChronyServer(int stratum_) : stratum(stratum_) {}

ChronyServer::~ChronyServer() {
    Stop();
}

bool ChronyServer::Start(std::string* why) {
    const std::string chronyd = ChronydPath();
    if (chronyd.empty()) {
        *why = std::string("no chronyd at ") + CHRONYD_BINARY +
               " (scripts/get-chronyd BUILD_DIR unpacks Debian's there) nor in /usr/sbin";
        return false;
    }
    // A library that this system lacks shows here, before any namespace.
    const ProcessResult version = RunProcess({chronyd, "-v"}, std::chrono::seconds(10));
    if (version.exitStatus != 0) {
        *why = chronyd + " does not run here: " + version.out + version.err;
        return false;
    }

    const std::string config = folder.Path() + "/chrony.conf";
    std::ofstream(config) << "local stratum " << stratum << "\n"
                          << "allow 127.0.0.1\n"
                             "allow ::1\n"
                             "port 123\n"
                             "bindaddress 127.0.0.1\n"
                             "bindaddress ::1\n"
                             // No command port and no command socket: nothing
                             // but NTP reaches this server.
                             "cmdport 0\n"
                             "bindcmdaddress /\n"
                          << "pidfile " << folder.Path() << "/chronyd.pid\n"
                          << "driftfile " << folder.Path() << "/drift\n";

    // -x: never touch the clock. -u root: in a user namespace that maps only
    // root there is no other user to drop to. The parent-death signal ends
    // chronyd with the test even if the test is killed. The shell execs, so
    // the process started here is chronyd itself, and its pid is ours to stop.
    const std::string script =
        "ip link set lo up && exec \"$0\" -x -d -u root -f \"$1\" >\"$2\" 2>&1";
    process = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"unshare", "-rn", "setpriv", "--pdeathsig", "TERM", "sh", "-c",
                                 script, chronyd, config, folder.Path() + "/log"});

    return true;
}

bool ChronyServer::Running() {
    return process && process->Running();
}

ProcessResult ChronyServer::RunBeside(const std::vector<std::string>& command) const {
    // --preserve-credentials: nsenter would otherwise call setgroups, which
    // the kernel denies in a user namespace that an unprivileged user made
    // (unshare -r writes "deny" to its setgroups file). Our user is root there
    // already.
    std::vector<std::string> argv = {"nsenter", "--target", std::to_string(process->Pid()),
                                     "--user",  "--net",    "--preserve-credentials"};
    argv.insert(argv.end(), command.begin(), command.end());
    return RunProcess(argv);
}

ChronyServer::Readiness ChronyServer::StartAndAwaitSynchronisedAnswer(
    const std::vector<std::string>& ask, std::string_view synchronisedEnding,
    std::chrono::seconds limit, std::string* why) {
    if (!Start(why)) {
        return Readiness::kUnavailable;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    ProcessResult probe;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!process || !process->Running()) {
            *why = "chronyd could not start in a private network namespace: " + Log();
            return Readiness::kUnavailable;
        }
        probe = RunBeside(ask);
        if (probe.exitStatus == 0 && probe.out.ends_with(synchronisedEnding)) {
            return Readiness::kSynchronised;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *why = "chronyd gave no synchronised answer within " + std::to_string(limit.count()) +
           " s; the last run printed:\n" + probe.out + probe.err + "chronyd logged:\n" + Log();
    return Readiness::kTooSlow;
}

int ChronyServer::Stop() {
    return process ? process->Stop() : -1;
}

std::string ChronyServer::Log() const {
    std::ifstream in(folder.Path() + "/log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace test
