#pragma once

#include <cstdint>
#include <string>

namespace ntp_responder {

// Writes "PORT\n" to `path` by way of `path`.tmp and a rename, so that a test polling for
// the file never reads it half written. Throws std::system_error on failure.
void WritePortFile(const std::string& path, std::uint16_t port);

}  // namespace ntp_responder
