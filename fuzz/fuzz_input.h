#pragma once

// What every fuzz target shares: a failed property ends the run where
// libFuzzer keeps the input that did it, and the input is read as a stream
// of fields, each taking what is left when the input runs short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace fuzz {

inline void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

class Input {
  public:
    explicit Input(std::span<const std::uint8_t> data) : bytes(data) {}

    // The next `width` bytes as a big-endian number; zeros past the end.
    std::uint64_t Number(std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value = value << 8 | (bytes.empty() ? 0 : Take(1)[0]);
        }
        return value;
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Number(1)); }

    // A text of at most `longest` bytes: its length byte, then its bytes.
    std::string Text(std::size_t longest) {
        const std::size_t length = std::min<std::size_t>(Byte(), longest);
        const std::span<const std::uint8_t> taken = Take(length);
        return std::string(taken.begin(), taken.end());
    }

    std::span<const std::uint8_t> Rest() { return Take(bytes.size()); }

  private:
    std::span<const std::uint8_t> Take(std::size_t count) {
        const std::span<const std::uint8_t> taken = bytes.first(std::min(count, bytes.size()));
        bytes = bytes.subspan(taken.size());
        return taken;
    }

    std::span<const std::uint8_t> bytes;
};

}  // namespace fuzz
