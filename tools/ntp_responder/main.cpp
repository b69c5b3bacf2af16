#include <cstdio>
#include <exception>

#include "ntp_responder/options.h"
#include "ntp_responder/port_file.h"
#include "ntp_responder/responder.h"
#include "ntp_responder/termination.h"

int main(int argc, char** argv) {
    using namespace ntp_responder;

    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "ntp_responder: %s\nTry 'ntp_responder --help'.\n", error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }

    try {
        // Signals first: a SIGTERM sent the moment the port file appears must find them
        // already blocked and waiting for us, not kill the process mid-reply.
        TerminationSignals signals;
        Responder responder(options);
        if (!options.portFile.empty()) {
            WritePortFile(options.portFile, responder.Port());
        }
        responder.Run(signals);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ntp_responder: %s\n", error.what());
        return 1;
    }
    return 0;
}
