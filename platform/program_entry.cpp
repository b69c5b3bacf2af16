#include <cstdio>

#include "platform/app_framework.h"
#include "platform/broken_pipe.h"
#include "platform/process_token.h"

int main(int argc, char** argv) {
    // The run prints its report at its end (with /s, before the step): one
    // write for it all, where a terminal would otherwise get one per line.
    // Set before anything is printed.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    // A closed pipe on standard output must end the run with 1, not a signal.
    platform::TreatBrokenPipeAsError();
    // Run as root, or from a file whose capability is effective, the program
    // would hold the clock privilege enabled all along; it is enabled only
    // around the change instead. The line keeps its words: scripts match it.
    if (!platform::ReleaseClockPrivilegeAtStart()) {
        std::puts("Failed to disable the right to set the clock");
        return 1;
    }
    return CWinApp::Run(argc, argv);
}
