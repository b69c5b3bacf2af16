/*
 * Builds the command line and expected text for tests that run a Windows program under Wine, with
 * the program and prefix read from environment variables on each call.
 */
#include "tests/wine/windows_program.h"

#include <cstdlib>

namespace test {
namespace {

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string WindowsProgram() {
    return FromEnvironment("TIMEPROBE_EXE");
}

std::vector<std::string> UnderWine(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {WINE_RUN_SCRIPT};
    // An unset and an empty variable both give "", so either leaves out the --prefix pair.
    if (const std::string prefix = FromEnvironment("TIMEPROBE_WINE_PREFIX"); !prefix.empty()) {
        argv.insert(argv.end(), {"--prefix", prefix});
    }
    argv.push_back(WindowsProgram());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string WithCrlf(const std::string& text) {
    std::string crlf;
    for (const char c : text) {
        // "a\nb" becomes "a\r\nb"; an existing "\r\n" becomes "\r\r\n".
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

}  // namespace test
