// A child process for the tests of the clock privilege against the real
// kernel. It starts through the program's own entry, does one thing with a
// CNtpQueryClient, and prints what became of CAP_SYS_TIME at each point, as
// /proc/self/status shows the capability sets:
//
//   privilege_probe startup           "effective=E permitted=P"
//   privilege_probe acquire-release   "acquire=R effective=E", "release=R effective=E"
//   privilege_probe destructor        "held effective=E", "destroyed effective=E"
//   privilege_probe apply             "apply=R error=N token=T effective=E"
//   privilege_probe apply-at:YEAR     the same, for 1 January of YEAR, 00:00 UTC
//
// apply really sets the clock, to the time it reads or to the one given, so
// it refuses to run outside a user namespace of its own: there the kernel
// refuses the change.
#include <linux/capability.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/app_framework.h"
#include "platform/last_error.h"
#include "platform/system_time.h"
#include "sntp/ntp_query_client.h"
#include "tests/support/posix/user_namespace.h"

namespace {

bool HasClockBit(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) {
            const std::uint64_t set = std::stoull(line.substr(field.size() + 1), nullptr, 16);
            return ((set >> CAP_SYS_TIME) & 1) != 0;
        }
    }
    return false;
}

std::string Effective() {
    return "effective=" + std::to_string(HasClockBit("CapEff"));
}

int Startup() {
    std::printf("%s permitted=%d\n", Effective().c_str(), HasClockBit("CapPrm"));
    return 0;
}

int AcquireRelease() {
    CNtpQueryClient client;
    const bool acquired = client.AcquireClockPrivilege();
    std::printf("acquire=%d %s\n", acquired, Effective().c_str());
    const bool released = client.ReleaseClockPrivilege();
    std::printf("release=%d %s\n", released, Effective().c_str());
    return 0;
}

int Destructor() {
    {
        CNtpQueryClient client;
        if (!client.AcquireClockPrivilege()) {
            return 1;
        }
        std::printf("held %s\n", Effective().c_str());
    }
    std::printf("destroyed %s\n", Effective().c_str());
    return 0;
}

int Apply(std::optional<int> year) {
    if (!test::InOwnUserNamespace()) {
        std::printf("refused: not inside a user namespace of its own\n");
        return 3;
    }
    SYSTEMTIME time{};
    if (year) {
        time.wYear = static_cast<std::uint16_t>(*year);
        time.wMonth = 1;
        time.wDay = 1;
    } else {
        platform::ReadSystemTime(&time);
    }
    CNtpQueryClient client;
    const bool applied = client.ApplySystemTime(time, true);
    const std::uint32_t error = platform::GetLastError();
    const std::string effective = Effective();
    // Only a token that the client still holds can be released.
    const bool token = client.ReleaseClockPrivilege();
    std::printf("apply=%d error=%u token=%d %s\n", applied, error, token, effective.c_str());
    return 0;
}

class CPrivilegeProbe : public CWinApp {
  public:
    bool InitInstance() override {
        CCommandLineInfo commandLine;
        ParseCommandLine(commandLine);
        const std::string& mode = commandLine.fileName;
        int status = 2;
        if (mode == "startup") {
            status = Startup();
        } else if (mode == "acquire-release") {
            status = AcquireRelease();
        } else if (mode == "destructor") {
            status = Destructor();
        } else if (mode == "apply") {
            status = Apply(std::nullopt);
        } else if (mode.starts_with("apply-at:")) {
            status = Apply(std::stoi(mode.substr(std::string("apply-at:").size())));
        } else {
            std::printf(
                "usage: privilege_probe startup|acquire-release|destructor|apply|apply-at:YEAR\n");
        }
        SetExitStatus(status);
        return false;
    }
};

CPrivilegeProbe theProbe;

}  // namespace
