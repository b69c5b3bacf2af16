#include "port_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace ntp_responder {

void WritePortFile(const std::string& path, std::uint16_t port) {
    const std::string temporary = path + ".tmp";
    const std::string text = std::to_string(port) + "\n";
    const auto fail = [](const std::string& what) {
        return std::system_error(errno, std::generic_category(), what);
    };

    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        throw fail("open " + temporary);
    }
    const ssize_t written = write(file, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size())) {
        const auto error = written < 0 ? fail("write " + temporary)
                                       : std::system_error(EIO, std::generic_category(),
                                                           "short write to " + temporary);
        close(file);
        unlink(temporary.c_str());
        throw error;
    }
    if (close(file) != 0) {
        const auto error = fail("close " + temporary);
        unlink(temporary.c_str());
        throw error;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const auto error = fail("rename " + temporary + " to " + path);
        unlink(temporary.c_str());
        throw error;
    }
}

}  // namespace ntp_responder
