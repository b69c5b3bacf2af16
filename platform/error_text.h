#pragma once

#include <cstdint>

namespace platform {

// Writes the system's text for the error `number` into `buffer`, cut to
// `bufferSize` - 1 characters and always terminated; `bufferSize` is at least
// one. Returns false, with an empty buffer, for a number without text. The
// Windows texts are the system's own, line break included; elsewhere they are
// English texts of our own for the numbers that the program can report.
bool CopyErrorText(int number, char* buffer, std::uint32_t bufferSize);

}  // namespace platform
