#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ntp_responder {

class SocketAddress {
  public:
    // A numeric IPv4 or IPv6 address ("127.0.0.1", "::1", "fe80::1%lo"); never a name,
    // so the responder can never be sent to look one up. nullopt when it is not one.
    static std::optional<SocketAddress> Parse(std::string_view text, std::uint16_t port);

    SocketAddress() = default;

    int Family() const { return storage.ss_family; }
    std::uint16_t Port() const;
    void SetPort(std::uint16_t port);
    // "127.0.0.1:123" or "[::1]:123", for the log.
    std::string ToString() const;

    sockaddr* Raw() { return reinterpret_cast<sockaddr*>(&storage); }
    const sockaddr* Raw() const { return reinterpret_cast<const sockaddr*>(&storage); }
    socklen_t Length() const { return length; }
    socklen_t* LengthSlot() { return &length; }
    static socklen_t Capacity() { return sizeof(sockaddr_storage); }

  private:
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// A non-blocking UDP socket, bound on construction and closed by its destructor.
class UdpSocket {
  public:
    // Throws std::system_error naming the address when the socket cannot be made or bound.
    explicit UdpSocket(const SocketAddress& local);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    int Handle() const { return handle; }
    SocketAddress LocalAddress() const;

    struct Datagram {
        std::size_t length;  // the datagram's own length, even if the buffer held less
        SocketAddress peer;
    };
    // One waiting datagram, or nullopt when none is waiting.
    std::optional<Datagram> Receive(std::span<std::uint8_t> buffer);

    // Returns errno, 0 on success. A lost reply is the client's problem to notice, so the
    // caller logs a failure and goes on serving.
    int SendTo(const SocketAddress& peer, std::span<const std::uint8_t> bytes);

  private:
    void Close();

    int handle = -1;
};

}  // namespace ntp_responder
