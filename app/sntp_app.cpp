#include "app/sntp_app.h"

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
}

bool CSNTPApp::InitInstance() {
    CMyCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    // Name resolution, the reply's parsing and the report run with no
    // privilege at all; only /s keeps the right to set the clock, disabled.
    if (!platform::KeepOnlyClockPrivilege(commandLine.syncRequested &&
                                          !commandLine.fileName.empty())) {
        PrintPrivilegeFailure(GetLastError());
        SetExitStatus(kExitFailure);
        return false;
    }
    if (commandLine.fileName.empty()) {
        PrintUsage();
        SetExitStatus(kExitUsage);
        return false;
    }
    if (!AfxSocketInit()) {
        PrintSocketStartupFailure(GetLastError());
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
            SetExitStatus(kExitFailure);
            return false;
        }
        // With /s, success means the clock was set.
        const bool set = SynchronizeClock(client, result);
        // Whatever became of the step, the right is not needed again. Giving
        // up a held right cannot be refused; were it ever, the process ends
        // here all the same.
        platform::GiveUpClockPrivilege();
        SetExitStatus(set ? kExitSuccess : kExitFailure);
    } catch (const CWSocketException& failure) {
        PrintQueryFailure(failure.errorCode);
        SetExitStatus(kExitFailure);
    }
    // The framework ends the process; there is no message loop to enter.
    return false;
}
