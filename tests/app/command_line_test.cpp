#include "app/command_line_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/sntp_app.h"
#include "platform/socket_startup.h"
#include "tests/support/case_name.h"

namespace {

struct ParseCase {
    const char* name;
    std::vector<std::string> parameters;
    const char* host;
    bool syncRequested;
};

class CommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLine, FindsTheHostAndTheSyncOption) {
    std::vector<std::string> texts = GetParam().parameters;
    std::vector<char*> parameters;
    for (std::string& text : texts) {
        parameters.push_back(text.data());
    }
    CMyCommandLineInfo info;
    ParseParameters(parameters, info);
    EXPECT_EQ(info.fileName, GetParam().host);
    EXPECT_EQ(info.syncRequested, GetParam().syncRequested);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(ParseCase{"Nothing", {}, "", false},
                    ParseCase{"HostOnly", {"pool.ntp.org"}, "pool.ntp.org", false},
                    ParseCase{"HostThenSync", {"pool.ntp.org", "/s"}, "pool.ntp.org", true},
                    ParseCase{"SyncThenHost", {"/s", "pool.ntp.org"}, "pool.ntp.org", true},
                    ParseCase{"UpperCase", {"host", "/S"}, "host", true},
                    ParseCase{"DashMarksAnOptionToo", {"host", "-s"}, "host", true},
                    ParseCase{"SyncAlone", {"/s"}, "", true},
                    ParseCase{"LongerOption", {"host", "/sync"}, "host", false},
                    ParseCase{"OptionWithDigit", {"host", "/s1"}, "host", false},
                    ParseCase{"PlainS", {"s", "host"}, "s", false},
                    ParseCase{"FirstPlainWins", {"a", "b", "c"}, "a", false}),
    test::CaseName());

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

TEST(SocketStartup, Version22Starts) {
    EXPECT_TRUE(platform::StartSockets(platform::kSocketVersion));
}

}  // namespace
