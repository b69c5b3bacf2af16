#include "socket/socket_exception.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/error_table.h"
#include "platform/sockets.h"

void ThrowSocketError(int code) {
    throw CWSocketException(code != 0 ? code : WSAGetLastError());
}

bool CWSocketException::DescribeError(char* buffer, std::uint32_t bufferSize,
                                      std::uint32_t* helpContext) const {
    if (buffer == nullptr || bufferSize == 0) {
        throw std::invalid_argument("DescribeError needs a buffer of at least one byte");
    }
    if (helpContext != nullptr) {
        *helpContext = 0;
    }
    const char* text = ErrorText(errorCode);
    if (text == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    const std::size_t length = std::min<std::size_t>(std::strlen(text), bufferSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}
