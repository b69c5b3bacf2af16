#include "app/command_line_info.h"

#include <gtest/gtest.h>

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
// asking for one is how the test makes the start-up fail.
TEST(SocketStartup, AFailureIsReportedWithTheReasonAndNoQueryIsMade) {
    platform::SocketVersionReplacement refused(0x0000);
    CSNTPApp app;
    std::string program = "timeprobe";
    std::string host = "127.0.0.1";
    char* argv[] = {program.data(), host.data(), nullptr};

    testing::internal::CaptureStdout();
    const int status = CWinApp::Run(2, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to initialize Winsock, Error:10092\n");
    EXPECT_EQ(status, 1);
}

TEST(SocketStartup, Version22Starts) {
    EXPECT_TRUE(platform::StartSockets(platform::kSocketVersion));
}

}  // namespace
