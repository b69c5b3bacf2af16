#pragma once

#include <array>
#include <span>

namespace platform {

// Linux reports socket errors, resolver results and clock errors in three
// numberings of its own; the program reports each in the one numbering of the
// Windows and Winsock error numbers, and Linux has no texts for those. Each
// row names a reported number, its English text and which native values
// stand for it; a number that the program passes itself has no native values.
struct ErrorRow {
    int number;
    const char* text;
    // Zero marks an unused place: no errno and no resolver result is zero.
    std::array<int, 2> socketErrnos;
    std::array<int, 2> resolverResults;
    std::array<int, 1> systemErrnos;  // the clock and privilege calls
};

std::span<const ErrorRow> ErrorTable();

// errno after a failed socket call, as a reported number; an errno that the
// table does not name is reported as it is.
int MapSocketErrno(int errnoValue);

// A non-zero getaddrinfo/getnameinfo result as a reported number. For
// EAI_SYSTEM the cause is in errno, which the caller passes on.
int MapResolverResult(int result, int errnoValue);

// errno after a failed clock or privilege call, as a reported number.
int MapSystemErrno(int errnoValue);

// The text of a reported number from the table, or nullptr for a number
// that is not in it.
const char* ErrorText(int number);

}  // namespace platform
