#include "app/sntp_app.h"

#include "app/clock_sync_step.h"
#include "app/command_line_info.h"
#include "app/exit_status.h"
#include "app/report.h"
#include "platform/last_error.h"
#include "sntp/ntp_query_client.h"
#include "socket/socket_exception.h"

namespace {
constexpr std::uint32_t kNtpPort = 123;
}

bool CSNTPApp::InitInstance() {
    CMyCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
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
        // With /s, success means the clock was set.
        const bool done = !commandLine.syncRequested || SynchronizeClock(client, result);
        SetExitStatus(done ? kExitSuccess : kExitFailure);
    } catch (const CWSocketException& failure) {
        PrintQueryFailure(failure.errorCode);
        SetExitStatus(kExitFailure);
    }
    // The framework ends the process; there is no message loop to enter.
    return false;
}
