#pragma once

#include <array>
#include <span>

// One numbering for every error the program reports: the Windows and Winsock
// numbers. Linux reports socket errors, resolver results and clock errors in
// three numberings of its own; each row below says which of them stand for
// one reported number, and gives the English text that DescribeError returns
// for it. The mappers and DescribeError read the same rows, so a number and
// its text cannot drift apart.
struct ErrorEntry {
    int number;
    const char* text;
    // Zero marks an unused place: no errno and no resolver result is zero.
    std::array<int, 2> socketErrnos;
    std::array<int, 2> resolverResults;
    std::array<int, 1> systemErrnos;  // the clock and privilege calls
};

std::span<const ErrorEntry> ErrorTable();

// errno after a failed socket call, as a reported number; an errno that the
// table does not name is reported as it is.
int MapSocketErrno(int errnoValue);

// A non-zero getaddrinfo/getnameinfo result as a reported number. For
// EAI_SYSTEM the cause is in errno, which the caller passes on.
int MapResolverResult(int result, int errnoValue);

// errno after a failed clock or privilege call, as a reported number.
int MapSystemErrno(int errnoValue);

// The text for a reported number, or nullptr when the table has none.
const char* ErrorText(int number);
