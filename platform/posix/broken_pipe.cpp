#include "platform/broken_pipe.h"

#include <csignal>

namespace platform {

// Sockets pass MSG_NOSIGNAL on each send; standard output has no such flag,
// so the signal itself is ignored. The program starts no other, which would
// inherit this.
void TreatBrokenPipeAsError() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
