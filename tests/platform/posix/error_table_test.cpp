// Does the Linux build report every error by the one number of the design's table?
// The Linux build's own numbering: Windows reports its numbers itself, so
// these tests are built on Linux only.
#include "platform/posix/error_table.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "tests/support/case_name.h"

namespace {

struct Pair {
    int native;
    int number;
};

// The pairs as the project's design lists them, written out here apart from
// the table, so that a wrong row in the table is found.
constexpr Pair kSocketErrnos[] = {
    {EINTR, 10004},
    {EBADF, 10009},
    {EACCES, 10013},
    {EPERM, 10013},
    {EFAULT, 10014},
    {EINVAL, 10022},
    {EMFILE, 10024},
    {EWOULDBLOCK, 10035},
    {EAGAIN, 10035},
    {EINPROGRESS, 10035},
    {EALREADY, 10037},
    {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},
    {ENETUNREACH, 10051},
    {ENETRESET, 10052},
    {ECONNABORTED, 10053},
    {ECONNRESET, 10054},
    // A send on a stream that the peer has closed and reset: Windows says 10054.
    {EPIPE, 10054},
    {ENOBUFS, 10055},
    {EISCONN, 10056},
    {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},
    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
    {ENOMEM, 8},
};

constexpr Pair kResolverResults[] = {
    {EAI_NONAME, 11001},     {EAI_AGAIN, 11002},    {EAI_FAIL, 11003},     {EAI_NODATA, 11004},
    {EAI_ADDRFAMILY, 11004}, {EAI_SERVICE, 10109},  {EAI_SOCKTYPE, 10044}, {EAI_FAMILY, 10047},
    {EAI_BADFLAGS, 10022},   {EAI_OVERFLOW, 10022}, {EAI_MEMORY, 8},
};

constexpr Pair kSystemErrnos[] = {
    {EPERM, 1314},
    {EINVAL, 87},
    {ENOMEM, 8},
    {EACCES, 5},
    // Beside the design's pairs: a kernel without a random source for the
    // request's cookie.
    {ENOSYS, 50},
};

TEST(ErrorTable, MapsEveryPairOfTheDesign) {
    for (const Pair& p : kSocketErrnos) {
        EXPECT_EQ(platform::MapSocketErrno(p.native), p.number) << "socket errno " << p.native;
    }
    for (const Pair& p : kResolverResults) {
        EXPECT_EQ(platform::MapResolverResult(p.native, 0), p.number)
            << "resolver result " << p.native;
    }
    for (const Pair& p : kSystemErrnos) {
        EXPECT_EQ(platform::MapSystemErrno(p.native), p.number) << "system errno " << p.native;
    }
}

// The other way round: every native value in the table is one of the pairs
// above, so a row that maps something the design does not is found too.
template <std::size_t N, std::size_t M>
void ExpectEveryNativeAPair(const char* column, int number, const std::array<int, N>& natives,
                            const Pair (&pairs)[M]) {
    for (const int native : natives) {
        if (native == 0) {
            continue;
        }
        const bool listed = std::ranges::any_of(
            pairs, [&](const Pair& p) { return p.native == native && p.number == number; });
        EXPECT_TRUE(listed) << column << " " << native << " in the row of " << number;
    }
}

TEST(ErrorTable, NamesNoPairBeyondTheDesign) {
    for (const platform::ErrorRow& row : platform::ErrorTable()) {
        ExpectEveryNativeAPair("socket errno", row.number, row.socketErrnos, kSocketErrnos);
        ExpectEveryNativeAPair("resolver result", row.number, row.resolverResults,
                               kResolverResults);
        ExpectEveryNativeAPair("system errno", row.number, row.systemErrnos, kSystemErrnos);
    }
}

TEST(ErrorTable, EveryReportedNumberHasTextAndStandsInOneRow) {
    std::set<int> numbers;
    for (const platform::ErrorRow& row : platform::ErrorTable()) {
        EXPECT_TRUE(numbers.insert(row.number).second) << row.number << " stands in two rows";
        ASSERT_NE(row.text, nullptr) << row.number;
        EXPECT_GT(std::strlen(row.text), 0u) << row.number;
        EXPECT_EQ(platform::ErrorText(row.number), row.text) << row.number;
    }
}

struct UnnamedCase {
    const char* name;
    int (*map)(int);
    int native;
};

class Unnamed : public testing::TestWithParam<UnnamedCase> {};

TEST_P(Unnamed, IsReportedAsItIs) {
    EXPECT_EQ(GetParam().map(GetParam().native), GetParam().native);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Unnamed,
    testing::Values(UnnamedCase{"SocketErrno", platform::MapSocketErrno, EXDEV},
                    UnnamedCase{"SystemErrno", platform::MapSystemErrno, ESRCH}),
    test::CaseName());

TEST(ErrorTable, ASystemResolverFailureReportsItsErrno) {
    EXPECT_EQ(platform::MapResolverResult(EAI_SYSTEM, EMFILE), 10024);
    EXPECT_EQ(platform::MapResolverResult(EAI_SYSTEM, 0), 11003);
}

// The numbers the program passes itself stand in the table with their text
// and no native value, so that no errno is ever reported as one of them.
TEST(ErrorTable, TheProgramsOwnNumbersHaveTextAndOthersNone) {
    EXPECT_EQ(platform::ErrorText(0), nullptr);
    EXPECT_EQ(platform::ErrorText(12345), nullptr);
    for (const int number : {13, 1226, 1300, 1313, 10092}) {
        EXPECT_NE(platform::ErrorText(number), nullptr) << number;
        const auto table = platform::ErrorTable();
        const auto row = std::ranges::find(table, number, &platform::ErrorRow::number);
        ASSERT_NE(row, table.end()) << number;
        const auto unused = [](const auto& natives) {
            return std::ranges::all_of(natives, [](int native) { return native == 0; });
        };
        EXPECT_TRUE(unused(row->socketErrnos) && unused(row->resolverResults) &&
                    unused(row->systemErrnos))
            << number;
    }
}

}  // namespace
