#include "platform/app_framework.h"

#include <cstdio>

#include "platform/socket_startup.h"

namespace {
CWinApp* theApplication = nullptr;
}

void CCommandLineInfo::ParseParam(const char* param, bool isOption, bool /*isLast*/) {
    // An empty parameter fills nothing, so fileName stays open for the next.
    if (!isOption && fileName.empty()) {
        fileName = param;
    }
}

CWinApp::CWinApp(const char* /*appName*/) {
    theApplication = this;
}

CWinApp::~CWinApp() {
    if (theApplication == this) {
        theApplication = nullptr;
    }
}

void ParseParameters(std::span<char* const> parameters, CCommandLineInfo& info) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const char* text = parameters[i];
        const bool isOption = text[0] == '/' || text[0] == '-';
        info.ParseParam(isOption ? text + 1 : text, isOption, i + 1 == parameters.size());
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
    ParseParameters(parameters, info);
}

int CWinApp::Run(int argc, char** argv) {
    if (theApplication == nullptr) {
        std::fputs("no application object\n", stderr);
        return 70;
    }
    // Set on every run, so that a second run never walks the first one's.
    theApplication->parameters =
        argc > 1 ? std::span<char*>(argv + 1, static_cast<std::size_t>(argc - 1))
                 : std::span<char*>();
    theApplication->InitInstance();
    // Output that could not be written (a full disk, a closed pipe) is no
    // report, nor a usage text: a script must not take such a run for a
    // success, nor for a wrong command line.
    return FlushStandardOutput() ? theApplication->ExitStatus() : 1;
}

bool FlushStandardOutput() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

bool AfxSocketInit() {
    return platform::StartSockets(platform::SocketVersionAskedFor());
}
