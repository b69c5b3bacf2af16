#include <cstdio>

#include "platform/app_framework.h"
#include "platform/process_token.h"

int main(int argc, char** argv) {
    // Run as root, or from a file whose capability is effective, the program
    // would hold the right to set the clock enabled all along; it is enabled
    // only around the change instead.
    if (!platform::DisableClockPrivilege()) {
        std::fputs("cannot disable the right to set the clock\n", stderr);
        return 71;
    }
    return CWinApp::Run(argc, argv);
}
