// Feeds: any argv, up to 15 parameters of any bytes, through the framework's
// run into the program's command-line object. Checks that every parameter
// reaches ParseParam once, in order, with its option character taken off
// exactly when it begins with / or -, and isLast on the last alone; that the
// host is the first plain parameter that is not empty (an empty one leaves it
// to the next); that /s is asked for exactly when an option is s or S; and
// that the run returns the exit status the application set.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line_info.h"
#include "fuzz/fuzz_input.h"
#include "platform/app_framework.h"

namespace {

using fuzz::Check;

struct Seen {
    std::string param;
    bool isOption;
    bool isLast;
};

class RecordingCommandLine : public CMyCommandLineInfo {
  public:
    void ParseParam(const char* param, bool isOption, bool isLast) override {
        seen.push_back({param, isOption, isLast});
        CMyCommandLineInfo::ParseParam(param, isOption, isLast);
    }
    std::vector<Seen> seen;
};

class FuzzedApp : public CWinApp {
  public:
    bool InitInstance() override {
        ++runs;
        commandLine = std::make_unique<RecordingCommandLine>();
        ParseCommandLine(*commandLine);
        SetExitStatus(status);
        return false;
    }
    int status = 0;
    int runs = 0;
    std::unique_ptr<RecordingCommandLine> commandLine;
};

FuzzedApp theApp;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input({data, size});
    theApp.status = input.Byte();
    const std::size_t count = input.Byte() & 15;
    // As the system hands them over: each parameter ends at its first zero byte.
    std::vector<std::string> texts = {"timeprobe"};
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = input.Text(32);
        texts.push_back(text.substr(0, text.find('\0')));
    }
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    const int runsBefore = theApp.runs;
    const int status = CWinApp::Run(static_cast<int>(texts.size()), argv.data());
    Check(theApp.runs == runsBefore + 1);
    Check(status == theApp.status);

    const RecordingCommandLine& parsed = *theApp.commandLine;
    Check(parsed.seen.size() == count);
    std::string host;
    bool sync = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view given = texts[i + 1];
        const bool option = !given.empty() && (given[0] == '/' || given[0] == '-');
        const std::string_view param = option ? given.substr(1) : given;
        Check(parsed.seen[i].param == param);
        Check(parsed.seen[i].isOption == option);
        Check(parsed.seen[i].isLast == (i + 1 == count));
        if (option) {
            sync = sync || param == "s" || param == "S";
        } else if (host.empty()) {
            host = param;
        }
    }
    Check(parsed.fileName == host);
    Check(parsed.syncRequested == sync);
    return 0;
}
