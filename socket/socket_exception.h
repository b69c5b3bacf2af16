#pragma once

#include <cstdint>
#include <exception>

// The one error type of the socket layer. errorCode is a Winsock or system
// error number, or a resolver result, in the Windows numbering (last_error.h).
class CWSocketException : public std::exception {
  public:
    explicit CWSocketException(int code) noexcept : errorCode(code) {}

    // The exception carries a number, not a message; what() says so in the
    // same words on every standard library.
    const char* what() const noexcept override { return "Unknown exception"; }

    // Writes the system's text for errorCode into `buffer`, cut to fit and
    // always terminated. Returns false, with an empty buffer, for a number
    // without text. Throws std::invalid_argument, before writing anything,
    // for a null buffer or a size of 0. `helpContext`, when given, is set to 0.
    virtual bool DescribeError(char* buffer, std::uint32_t bufferSize,
                               std::uint32_t* helpContext = nullptr) const;

    int errorCode;
};

// Throws a CWSocketException with `code`; 0 means the thread's last socket error.
[[noreturn]] void ThrowSocketError(int code);
