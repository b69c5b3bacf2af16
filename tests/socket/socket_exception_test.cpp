#include "socket/socket_exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "socket/socket.h"

namespace {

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
    WSASetLastError(10054);
    try {
        CWSocket::ThrowError(0);
    } catch (const CWSocketException& e) {
        EXPECT_EQ(e.errorCode, 10054);
    }
    try {
        CWSocket::ThrowError(1226);
    } catch (const CWSocketException& e) {
        EXPECT_EQ(e.errorCode, 1226);
    }
}

TEST(DescribeError, CopiesTheWholeTextAndZeroesTheHelpContext) {
    char buffer[128];
    std::uint32_t helpContext = 99;
    EXPECT_TRUE(CWSocketException(10060).DescribeError(buffer, sizeof buffer, &helpContext));
    EXPECT_STREQ(buffer, "The connection timed out");
    EXPECT_EQ(helpContext, 0u);
}

TEST(DescribeError, CutsALongTextToFitAndTerminatesIt) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(CWSocketException(10060).DescribeError(buffer, 5));
    EXPECT_STREQ(buffer, "The ");
    EXPECT_EQ(buffer[5], 'x');  // nothing written past the size given
    EXPECT_TRUE(CWSocketException(10060).DescribeError(buffer, 1));
    EXPECT_STREQ(buffer, "");
}

TEST(DescribeError, ANumberWithoutTextGivesFalseAndAnEmptyBuffer) {
    char buffer[16] = "previous";
    std::uint32_t helpContext = 99;
    EXPECT_FALSE(CWSocketException(4242).DescribeError(buffer, sizeof buffer, &helpContext));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(helpContext, 0u);
}

TEST(DescribeError, NoRoomIsAnInvalidArgumentAndWritesNothing) {
    char buffer[4] = "abc";
    std::uint32_t helpContext = 99;
    const CWSocketException e(13);
    EXPECT_THROW(e.DescribeError(nullptr, 16, &helpContext), std::invalid_argument);
    EXPECT_THROW(e.DescribeError(buffer, 0, &helpContext), std::invalid_argument);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(helpContext, 99u);
}

}  // namespace
