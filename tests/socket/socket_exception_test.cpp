// Does the exception carry its number, and DescribeError the right text in any buffer?
#include "socket/socket_exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "socket/socket.h"
#include "tests/support/wine.h"

namespace {

// Exceptions are either thrown by ThrowError and caught to read their number, or built directly
// and asked for their text with DescribeError. The expected text for 13 comes from
// InvalidDataText, as its wording and line ending depend on the platform. The DescribeError cases
// go from ample room to a cut text, a number without text and no room at all, and check what
// happens to the buffer and the help context in each.
TEST(SocketException, IsAStandardExceptionWithoutAMessage) {
    try {
        CWSocket::ThrowError(10060);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unknown exception");
        ASSERT_NE(dynamic_cast<const CWSocketException*>(&e), nullptr);
        EXPECT_EQ(dynamic_cast<const CWSocketException&>(e).errorCode, 10060);
    }
}

TEST(ThrowError, ZeroTakesTheThreadsLastSocketError) {
    platform::WSASetLastError(10054);
    try {
        CWSocket::ThrowError(0);
    } catch (const CWSocketException& e) {
        EXPECT_EQ(e.errorCode, 10054);
    }
    // 10054 was the thread's last error a moment ago; a number other than zero is thrown as given,
    // without consulting it.
    try {
        CWSocket::ThrowError(1226);
    } catch (const CWSocketException& e) {
        EXPECT_EQ(e.errorCode, 1226);
    }
}

// The text for 13, which the program passes itself. Windows gives the
// system's text as it is, line break included; Wine's words for it differ
// from Windows'. Linux has a text of our own.
std::string InvalidDataText() {
#if defined(_WIN32)
    return test::UnderWine() ? "Invalid data.\r\n" : "The data is invalid.\r\n";
#else
    return "The data is invalid";
#endif
}

TEST(DescribeError, CopiesTheWholeTextAndZeroesTheHelpContext) {
    char buffer[128];
    std::uint32_t helpContext = 99;
    EXPECT_TRUE(CWSocketException(13).DescribeError(buffer, sizeof buffer, &helpContext));
    EXPECT_EQ(buffer, InvalidDataText());
    EXPECT_EQ(helpContext, 0u);
}

TEST(DescribeError, CutsALongTextToFitAndTerminatesIt) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Size 5 holds four characters and the terminator: "The data is invalid" becomes "The " with
    // the zero at index 4, so index 5 keeps its 'x'. A cut text still counts as success, even at
    // size 1, where only the terminator fits.
    EXPECT_TRUE(CWSocketException(13).DescribeError(buffer, 5));
    EXPECT_EQ(buffer, InvalidDataText().substr(0, 4));
    EXPECT_EQ(buffer[5], 'x');  // nothing written past the size given
    EXPECT_TRUE(CWSocketException(13).DescribeError(buffer, 1));
    EXPECT_STREQ(buffer, "");
}

TEST(DescribeError, AWinsockNumberHasText) {
    if (test::UnderWine()) {
        GTEST_SKIP() << "Wine differs from Windows: FormatMessageA has no texts for the Winsock "
                        "numbers";
    }
    char buffer[256];
    EXPECT_TRUE(CWSocketException(10060).DescribeError(buffer, sizeof buffer));
    EXPECT_GT(std::strlen(buffer), 0u);
}

TEST(DescribeError, ANumberWithoutTextGivesFalseAndAnEmptyBuffer) {
    char buffer[16] = "previous";
    std::uint32_t helpContext = 99;
    // Both outputs are reset even though the result is false, so a caller that ignores it doesn't
    // show the "previous" text.
    EXPECT_FALSE(CWSocketException(4242).DescribeError(buffer, sizeof buffer, &helpContext));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(helpContext, 0u);
}

TEST(DescribeError, NoRoomIsAnInvalidArgumentAndWritesNothing) {
    char buffer[4] = "abc";
    std::uint32_t helpContext = 99;
    const CWSocketException e(13);
    // The arguments are checked before any output is written, so the help context keeps its 99
    // here, while a number without text sets it to 0.
    EXPECT_THROW(e.DescribeError(nullptr, 16, &helpContext), std::invalid_argument);
    EXPECT_THROW(e.DescribeError(buffer, 0, &helpContext), std::invalid_argument);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(helpContext, 99u);
}

}  // namespace
