#include "socket/socket.h"

// The platform calls take the level before the option name; ours take it last.
void CWSocket::SetOption(int optionName, const void* optionValue, int optionLength, int level) {
    if (platform::SetSocketOption(handle, level, optionName, optionValue, optionLength) ==
        SOCKET_ERROR) {
        ThrowError(0);
    }
}

void CWSocket::GetOption(int optionName, void* optionValue, int* optionLength, int level) {
    if (platform::GetSocketOption(handle, level, optionName, optionValue, optionLength) ==
        SOCKET_ERROR) {
        ThrowError(0);
    }
}

void CWSocket::IoControl(std::int32_t command, std::uint32_t* argument) {
    if (platform::IoControlSocket(handle, command, argument) == SOCKET_ERROR) {
        ThrowError(0);
    }
}

void CWSocket::Shutdown(int how) {
    if (platform::ShutdownSocket(handle, how) == SOCKET_ERROR) {
        ThrowError(0);
    }
}
