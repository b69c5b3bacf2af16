#pragma once

#include <span>
#include <string>

// The little of an application framework that the program needs: one
// application object whose initialisation hook runs the whole program, a
// command-line walk that hands each parameter to a command-line object, and
// the socket start-up.

class CCommandLineInfo {
  public:
    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;
    CCommandLineInfo(const CCommandLineInfo&) = delete;
    CCommandLineInfo& operator=(const CCommandLineInfo&) = delete;

    // Called for each parameter after the program's name, in order. `param`
    // has its leading option character ('/' or '-') removed when `isOption`.
    // A plain parameter fills fileName only while fileName is still empty, so
    // it ends up holding the first one that is not empty: an empty parameter
    // leaves it for the next.
    virtual void ParseParam(const char* param, bool isOption, bool isLast);

    std::string fileName;
};

class CWinApp {
  public:
    // There is one application object; it must be a global, so that it exists
    // before the program's entry looks for it.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Runs the program. Its result tells the framework whether to go on into
    // a message loop, which this framework does not have: it ends the process.
    virtual bool InitInstance() = 0;

    void ParseCommandLine(CCommandLineInfo& info) const;

    void SetExitStatus(int status) { exitStatus = status; }
    int ExitStatus() const { return exitStatus; }

    // Called once by the program's entry.
    static int Run(int argc, char** argv);

  private:
    std::span<char*> parameters;
    int exitStatus = 0;
};

// Writes out what is buffered for standard output. False when any of what was
// printed could not be written (a full disk, a closed pipe).
bool FlushStandardOutput();

// Hands each of `parameters` to info.ParseParam, as ParseCommandLine does.
void ParseParameters(std::span<char* const> parameters, CCommandLineInfo& info);

// Starts the socket layer (Winsock 2.2, or the version a test asks for;
// socket_startup.h). False when it cannot, with the reason in the last error.
bool AfxSocketInit();
