#pragma once

#include <cstdint>
#include <span>

namespace platform {

// Fills `bytes` from the system's random source, the one the kernel seeds
// for keys: getrandom on Linux, BCryptGenRandom on Windows. Returns 0, or
// the reason in the program's one numbering; on failure the buffer's
// contents are not to be used.
int FillRandom(std::span<std::uint8_t> bytes);

}  // namespace platform
