#pragma once

#include <cstdint>

namespace platform {

// The calling thread's last-error value, as Windows' GetLastError and
// SetLastError keep it (on Windows these are those calls). Every platform call
// of ours that fails leaves its reason there, in the one numbering of the
// Windows and Winsock error numbers (system_headers.h), so callers read the
// same numbers on every operating system.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t errorNumber);

}  // namespace platform
