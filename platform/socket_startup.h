#pragma once

#include <cstdint>

namespace platform {

// Winsock 2.2: the major version in the low byte, the minor in the high one.
inline constexpr std::uint16_t kSocketVersion = 0x0202;

// Starts the socket layer at `version` (WSAStartup on Windows). False when
// it cannot, with the reason in the last error: WSAVERNOTSUPPORTED for a
// version below 1.0. Linux has nothing to start and fails only for that.
bool StartSockets(std::uint16_t version);

// The version that AfxSocketInit asks for: kSocketVersion, unless a
// SocketVersionReplacement lives.
std::uint16_t SocketVersionAskedFor();

// A test makes the start-up fail by asking for another version for as long as
// this object lives. Nothing in the program makes one.
class SocketVersionReplacement {
  public:
    explicit SocketVersionReplacement(std::uint16_t version);
    ~SocketVersionReplacement();
    SocketVersionReplacement(const SocketVersionReplacement&) = delete;
    SocketVersionReplacement& operator=(const SocketVersionReplacement&) = delete;

  private:
    std::uint16_t previous;
};

}  // namespace platform
