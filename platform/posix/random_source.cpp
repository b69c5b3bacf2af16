#include "platform/random_source.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/posix/error_table.h"

namespace platform {

int FillRandom(std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // No flags: before the pool is first seeded this waits, rather than
        // hand out bytes that another could predict.
        const ssize_t got = getrandom(bytes.data(), bytes.size(), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return MapSystemErrno(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
    return 0;
}

}  // namespace platform
