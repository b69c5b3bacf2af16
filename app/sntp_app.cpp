#include "app/sntp_app.h"

#include <cstdint>

#include "app/clock_sync_step.h"
#include "app/command_line_info.h"
#include "app/exit_status.h"
#include "app/report.h"
#include "platform/last_error.h"
#include "platform/least_privilege.h"
#include "sntp/ntp_query_client.h"
#include "socket/socket_exception.h"

namespace {

constexpr std::uint32_t kNtpPort = 123;

// With /s the process holds the clock privilege, not enabled, from its
// start to its one step. A run that will not step has no use for it, so it
// is given up as soon as the run knows, before any further line is printed:
// a printed line is what a caller waits for, and may act on, while the
// process still runs. Giving up a held privilege cannot be refused; were it
// ever, the process ends soon after all the same.
class HeldClockPrivilege {
  public:
    explicit HeldClockPrivilege(bool holding) : held(holding) {}
    ~HeldClockPrivilege() { GiveUp(); }
    HeldClockPrivilege(const HeldClockPrivilege&) = delete;
    HeldClockPrivilege& operator=(const HeldClockPrivilege&) = delete;

    void GiveUp() {
        if (held) {
            platform::GiveUpClockPrivilege();
            held = false;
        }
    }

  private:
    bool held;
};

}  // namespace

bool CSNTPApp::InitInstance() {
    CMyCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    // Name resolution, the reply's parsing and the report run with no
    // privilege at all; only /s keeps the clock privilege, not enabled.
    if (!platform::KeepOnlyClockPrivilege(commandLine.syncRequested &&
                                          !commandLine.fileName.empty())) {
        PrintPrivilegeFailure(platform::GetLastError());
        SetExitStatus(kExitFailure);
        return false;
    }
    if (commandLine.fileName.empty()) {
        PrintUsage();
        SetExitStatus(kExitUsage);
        return false;
    }
    HeldClockPrivilege clockPrivilege(commandLine.syncRequested);
    if (!AfxSocketInit()) {
        // Giving up the privilege sets a last error of its own.
        const std::uint32_t reason = platform::GetLastError();
        clockPrivilege.GiveUp();
        PrintSocketStartupFailure(reason);
        SetExitStatus(kExitFailure);
        return false;
    }
    try {
        CNtpQueryClient client;
        NtpQueryResult result{};
        client.Query(commandLine.fileName.c_str(), result, kNtpPort);
        PrintReport(result);
        if (!commandLine.syncRequested) {
            SetExitStatus(kExitSuccess);
            return false;
        }
        // A script that reads the report must have it before the clock
        // moves: a report that cannot be written leaves the clock alone.
        if (!FlushStandardOutput()) {
            clockPrivilege.GiveUp();
            SetExitStatus(kExitFailure);
            return false;
        }
        // A result that may not step has no use for the privilege, not even
        // while its refusal is printed.
        if (StepRefusalOf(result) != StepRefusal::None) {
            clockPrivilege.GiveUp();
        }
        // With /s, success means the clock was set.
        const bool set = SynchronizeClock(client, result);
        // Whatever became of the step, the privilege is not needed again.
        clockPrivilege.GiveUp();
        SetExitStatus(set ? kExitSuccess : kExitFailure);
    } catch (const CWSocketException& failure) {
        // The client is gone already, as the failure left its scope.
        clockPrivilege.GiveUp();
        PrintQueryFailure(failure.errorCode);
        SetExitStatus(kExitFailure);
    }
    // The framework ends the process; there is no message loop to enter.
    return false;
}
