/*
 * Starts child programs by fork and exec, for a test that waits for their output or runs them
 * beside itself. Both ways go through one spawning function and one decoder of wait statuses. A
 * child is reaped once, and its process ID is then forgotten, so that no later signal can reach a
 * stranger that was given the same number.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <stdexcept>

namespace test {
namespace {

// The pointers borrow the strings of `argv`, which must outlive them; execvp needs the closing
// null.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A negative descriptor leaves that stream shared with the test. The copies that dup2 makes stay
// open across exec, while the close-on-exec originals go.
pid_t Spawn(const std::vector<std::string>& argv, int outFd, int errFd) {
    std::vector<char*> pointers = ArgvPointers(argv);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        if (outFd >= 0) {
            dup2(outFd, 1);
        }
        if (errFd >= 0) {
            dup2(errFd, 2);
        }
        execvp(pointers[0], pointers.data());
        // Reached only when exec fails. _exit keeps the child from flushing the test's buffered
        // output a second time or running its exit handlers.
        _exit(127);
    }
    return pid;
}

// Writes only the value that applies, so callers set both beforehand: exit code 3 sets
// `exitStatus` to 3, while a SIGKILL sets `signal` to 9 and leaves `exitStatus` alone.
void Decode(int status, int& exitStatus, int& signal) {
    if (WIFEXITED(status)) {
        exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        signal = WTERMSIG(status);
    }
}

}  // namespace

std::string ThisProgram() {
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
}

std::vector<std::string> ThisProgramAgain(std::initializer_list<std::string> arguments) {
    std::vector<std::string> command = {TIMEPROBE_EMULATOR_ARGV};
    command.push_back(ThisProgram());
    command.insert(command.end(), arguments);
    return command;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(argv, outPipe[1], errPipe[1]);
    // While the parent held these write ends, the reads below would never see the end of the
    // output.
    close(outPipe[1]);
    close(errPipe[1]);

    ProcessResult result;
    std::array<pollfd, 2> streams{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    std::string* sinks[] = {&result.out, &result.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left = limit - (std::chrono::steady_clock::now() - start);
        // Clamped at 0, since a negative timeout makes poll wait without limit: 29.5 s into a 30 s
        // limit leaves 500 ms, and 31 s in leaves 0.
        const int waitMs =
            killed ? 1000
                   : static_cast<int>(std::max<std::chrono::milliseconds::rep>(
                         0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        const int ready = poll(streams.data(), streams.size(), waitMs);
        if (ready == 0) {
            // After the kill, a descendant of the program may still hold the pipes open; one
            // silent second ends the reading.
            if (killed) {
                break;
            }
            kill(pid, SIGKILL);
            killed = true;
            continue;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            // poll ignores an entry whose descriptor is -1 and clears its revents, so a finished
            // stream stays in the array. A hang-up also sets revents, and the read then returns 0.
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t n = read(streams[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    Decode(status, result.exitStatus, result.signal);
    return result;
}

// Takes no pipes: the program prints straight to the test's own output.
BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv)
    : pid(Spawn(argv, -1, -1)) {}

BackgroundProcess::~BackgroundProcess() {
    Stop();
}

bool BackgroundProcess::Running() {
    if (pid < 0) {
        return false;
    }
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) {
        int signal = 0;
        Decode(raw, status, signal);
        // With the child reaped, Stop must neither signal nor wait for this ID; it returns the
        // status stored here.
        pid = -1;
        return false;
    }
    return true;
}

int BackgroundProcess::Stop() {
    if (pid >= 0) {
        kill(pid, SIGTERM);
        int raw = 0;
        waitpid(pid, &raw, 0);
        int signal = 0;
        status = -1;
        Decode(raw, status, signal);
        pid = -1;
    }
    return status;
}

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the six X's in place, so `pattern` holds the real name afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "timeprobe-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The overload with an error code reports a failed removal without throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> UnderPtrace(std::vector<std::string> command) {
    command.insert(command.begin(), {"env", "LSAN_OPTIONS=detect_leaks=0"});
    return command;
}

}  // namespace test
