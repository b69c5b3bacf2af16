// Feeds: any 32-bit error code, into a buffer of any size from 0 to 300
// bytes, through CWSocketException::DescribeError. Checks that a size of 0
// or a null buffer throws std::invalid_argument before anything is written;
// that otherwise the buffer holds, terminated, as much of the number's whole
// text as fits, and nothing is written past it (the buffer lies on the heap at
// its size); that the text and the answer are the same at every size; that
// the numbers with text are exactly those of the error table; and that the
// help context is set to 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/posix/error_table.h"
#include "socket/socket_exception.h"

namespace {

using fuzz::Check;

bool InTable(int number) {
    for (const platform::ErrorRow& row : platform::ErrorTable()) {
        if (row.number == number) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input({data, size});
    const CWSocketException failure(static_cast<int>(input.Number(4)));
    const auto bufferSize = static_cast<std::uint32_t>(input.Number(2) % 301);

    char whole[1024];
    const bool described = failure.DescribeError(whole, sizeof whole);
    Check(described == InTable(failure.errorCode));
    const std::size_t length = std::strlen(whole);
    Check(described == (length > 0));

    const auto buffer = std::make_unique<char[]>(bufferSize);
    std::memset(buffer.get(), 'x', bufferSize);
    std::uint32_t help = 0xFFFF'FFFF;
    try {
        Check(failure.DescribeError(bufferSize != 0 ? buffer.get() : nullptr, bufferSize, &help) ==
              described);
        Check(bufferSize != 0);
    } catch (const std::invalid_argument&) {
        Check(bufferSize == 0 && help == 0xFFFF'FFFF);
        return 0;
    }
    Check(help == 0);
    const std::size_t kept = std::min<std::size_t>(length, bufferSize - 1);
    Check(std::memcmp(buffer.get(), whole, kept) == 0 && buffer[kept] == '\0');
    return 0;
}
