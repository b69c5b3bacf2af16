/*
 * Publishes a port number as one line of text, built in a sibling file and then moved over the
 * target path.
 */
#include "ntp_responder/port_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace ntp_responder {

void WritePortFile(const std::string& path, std::uint16_t port) {
    const std::string temporary = path + ".tmp";
    std::ofstream file(temporary, std::ios::trunc);
    file << port << '\n';
    // Closing flushes the buffered text, so the check below covers a failed open, write or flush
    // alike.
    file.close();
    if (!file) {
        // Copied before the cleanup, because std::remove may change errno.
        const int error = errno;
        std::remove(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw std::system_error(error, std::generic_category(),
                                "rename " + temporary + " to " + path);
    }
}

}  // namespace ntp_responder
