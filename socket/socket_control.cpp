#include "socket/socket.h"

// The platform calls take the level before the option name; ours take it last.
void CWSocket::SetOption(int optionName, const void* optionValue, int optionLength, int level) {
    CheckResult(platform::SetSocketOption(handle, level, optionName, optionValue, optionLength));
}

void CWSocket::GetOption(int optionName, void* optionValue, int* optionLength, int level) {
    CheckResult(platform::GetSocketOption(handle, level, optionName, optionValue, optionLength));
}

void CWSocket::IoControl(std::int32_t command, std::uint32_t* argument) {
    CheckResult(platform::IoControlSocket(handle, command, argument));
}

void CWSocket::Shutdown(int how) {
    CheckResult(platform::ShutdownSocket(handle, how));
}
