#pragma once

#include <cstdint>

// The calling thread's last-error value. Every platform call of ours that fails
// leaves its reason here, already translated into the one numbering of
// error_table.h, so callers read the same numbers on every operating system.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t errorNumber);
