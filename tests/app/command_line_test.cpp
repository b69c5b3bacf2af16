// Which parameter does the command line take as the host, and when does it ask for /s?
#include "app/command_line_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_framework.h"
#include "tests/support/case_name.h"

namespace {

// A row gives the parameters without the program's name. A host of "" means that no host may be
// found, and the test then still expects the sync flag to be as given.
struct ParseCase {
    const char* name;
    std::vector<std::string> parameters;
    const char* host;
    bool syncRequested;
};

class CommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLine, FindsTheHostAndTheSyncOption) {
    // The table's row is const, but the parser is handed char pointers, so the test works on its
    // own copy. The pointers lead into these strings, which must stay unchanged in number and
    // alive until the parse is over.
    std::vector<std::string> texts = GetParam().parameters;
    std::vector<char*> parameters;
    // By reference: a copy made for each turn would die with it and leave a dangling pointer in
    // the list.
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
                    ParseCase{"FirstPlainWins", {"a", "b", "c"}, "a", false},
                    ParseCase{"EmptyAlone", {""}, "", false},
                    // An empty host fills nothing: the next plain parameter does.
                    ParseCase{"EmptyThenHost", {"", "host"}, "host", false},
                    ParseCase{"EmptyBetween", {"/s", "", "host"}, "host", true},
                    ParseCase{"DashAloneIsAnEmptyOption", {"-", "host"}, "host", false}),
    test::CaseName());

// The framework's run hands each run its own parameters: one without any
// sees none, not those of the run before it.
class ParsingApp : public CWinApp {
  public:
    bool InitInstance() override {
        CMyCommandLineInfo info;
        ParseCommandLine(info);
        // Copied into the application object because info ends with this call, while the test
        // reads the host after the run.
        host = info.fileName;
        return false;
    }
    std::string host;
};

TEST(FrameworkRun, ARunWithoutParametersSeesNoneOfTheRunBefore) {
    // Run is static and is passed no application, so this object must exist before the first call.
    // Both runs share it.
    ParsingApp app;
    std::string program = "timeprobe";
    std::string host = "pool.ntp.org";
    // Laid out like main's argv: the program's name first and a closing null that the count of 2
    // leaves out.
    char* withHost[] = {program.data(), host.data(), nullptr};
    EXPECT_EQ(CWinApp::Run(2, withHost), 0);
    EXPECT_EQ(app.host, "pool.ntp.org");
    char* alone[] = {program.data(), nullptr};
    EXPECT_EQ(CWinApp::Run(1, alone), 0);
    // The first run left "pool.ntp.org" here, so an empty host also proves that InitInstance ran
    // again and overwrote it.
    EXPECT_EQ(app.host, "");
}

}  // namespace
