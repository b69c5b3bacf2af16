/*
 * Starts the responder program on port 0, so that the system picks a free port, and learns the
 * number from a file in a temporary folder. The constructor returns only once that port is known.
 * The process is declared after the folder, so it is stopped before the folder is removed.
 */
#include "tests/support/responder.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace test {

Responder::Responder(std::vector<std::string> options, std::string listen) {
    const std::string portFile = folder.Path() + "/port";
    std::vector<std::string> argv = {
        NTP_RESPONDER_BINARY, "--listen", listen,    "--port",     "0",
        "--port-file",        portFile,   "--quiet", "--lifetime", "120"};
    argv.insert(argv.end(), options.begin(), options.end());
    process = std::make_unique<BackgroundProcess>(argv);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile);
        // A file that is missing or still empty fails the extraction and leaves `port` at 0, so
        // the loop tries again.
        if (in >> port && port != 0) {
            return;
        }
        if (!process->Running()) {
            throw std::runtime_error("the responder exited at start-up");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("the responder did not write its port in time");
}

}  // namespace test
