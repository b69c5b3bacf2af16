#include "ntp_responder/termination.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ntp_responder {

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    const sigset_t set = TerminationSet();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "sigprocmask");
    }
    handle = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
}

// The signals stay blocked: this object lives until the process ends, and a second SIGTERM
// that arrived while we were stopping must not turn a clean exit into "killed by signal".
TerminationSignals::~TerminationSignals() {
    close(handle);
}

int TerminationSignals::Take() {
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t got = read(handle, &info, sizeof info);
        if (got == static_cast<ssize_t>(sizeof info)) {
            return static_cast<int>(info.ssi_signo);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return 0;
    }
}

}  // namespace ntp_responder
