/*
 * Throws socket errors as a CWSocketException and later turns the stored number into the
 * platform's text, in a buffer the caller owns.
 */
#include "socket/socket_exception.h"

#include <stdexcept>

#include "platform/error_text.h"
#include "platform/sockets.h"

void ThrowSocketError(int code) {
    // The thread's error is read right here, so no other socket call may run between the failure
    // and this throw.
    throw CWSocketException(code != 0 ? code : platform::WSAGetLastError());
}

bool CWSocketException::DescribeError(char* buffer, std::uint32_t bufferSize,
                                      std::uint32_t* helpContext) const {
    if (buffer == nullptr || bufferSize == 0) {
        throw std::invalid_argument("DescribeError needs a buffer of at least one byte");
    }
    if (helpContext != nullptr) {
        *helpContext = 0;
    }
    return platform::CopyErrorText(errorCode, buffer, bufferSize);
}
