#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include <sys/types.h>

namespace test {

struct ProcessResult {
    int exitStatus = -1;  // -1 when the process did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

// Runs a program to its end and collects what it printed. A program still
// running after `limit` is killed (and reported with its signal).
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// The path of the running program, for a test that runs it again elsewhere;
// empty if it cannot be read.
std::string ThisProgram();

// The command that starts the running program again with `arguments`: its
// file, after the emulator that runs it in a cross build.
std::vector<std::string> ThisProgramAgain(std::initializer_list<std::string> arguments);

// `command` with the sanitizers' leak checker off, for a command that runs
// the program under strace: the checker cannot work under ptrace, and a
// sanitized build would fail every such run for that alone.
std::vector<std::string> UnderPtrace(std::vector<std::string> command);

// A program that runs beside the test and is ended when the object goes.
class BackgroundProcess {
  public:
    explicit BackgroundProcess(const std::vector<std::string>& argv);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t Pid() const { return pid; }  // -1 once Running or Stop has seen it end
    bool Running();
    // Sends SIGTERM and waits; returns the exit status (-1 if killed by a signal).
    int Stop();

  private:
    pid_t pid = -1;
    int status = -1;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return path; }

  private:
    std::string path;
};

}  // namespace test
