// When the socket start-up fails, does the program say why and make no query?
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/sntp_app.h"
#include "platform/socket_startup.h"

namespace {

// Winsock refuses a version below 1.0 (WSAVERNOTSUPPORTED) on every machine;
// asking for one is how the test makes the start-up fail. The run is the
// whole program's, which gives up every privilege it does not need: so it
// runs in a child, and the tests after it keep theirs. The child hands its
// output back on its standard error.
[[noreturn]] void RunWithTheStartUpRefused() {
    platform::SocketVersionReplacement refused(0x0000);
    CSNTPApp app;
    std::string program = "timeprobe";
    std::string host = "127.0.0.1";
    char* argv[] = {program.data(), host.data(), nullptr};
    testing::internal::CaptureStdout();
    const int status = CWinApp::Run(2, argv);
    std::fputs(testing::internal::GetCapturedStdout().c_str(), stderr);
    std::exit(status);
}

TEST(SocketStartup, AFailureIsReportedWithTheReasonAndNoQueryIsMade) {
    EXPECT_EXIT(RunWithTheStartUpRefused(), testing::ExitedWithCode(1),
                "^Failed to initialize Winsock, Error:10092\r?\n$");
}

}  // namespace
