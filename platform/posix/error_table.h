#pragma once

#include <array>
#include <span>

// Linux reports socket errors, resolver results and clock errors in three
// numberings of its own; the program reports each in the one numbering of the
// Windows and Winsock error numbers. Each row names the reported number and
// which native values stand for it.
struct NativeErrors {
    int number;
    // Zero marks an unused place: no errno and no resolver result is zero.
    std::array<int, 2> socketErrnos;
    std::array<int, 2> resolverResults;
    std::array<int, 1> systemErrnos;  // the clock and privilege calls
};

std::span<const NativeErrors> NativeErrorTable();

// errno after a failed socket call, as a reported number; an errno that the
// table does not name is reported as it is.
int MapSocketErrno(int errnoValue);

// A non-zero getaddrinfo/getnameinfo result as a reported number. For
// EAI_SYSTEM the cause is in errno, which the caller passes on.
int MapResolverResult(int result, int errnoValue);

// errno after a failed clock or privilege call, as a reported number.
int MapSystemErrno(int errnoValue);

// The English text for a reported number, or nullptr when there is none: every
// number the table above reports has one, and so do the numbers the program
// passes itself (13, 1226...).
const char* ErrorText(int number);
