/*
 * Checks the error table against the functions that read it, in both directions. One test walks
 * the rows and sends each native value back through the mapper of its column; the others start
 * from chosen native values or numbers. The columns are separate name spaces: the same errno may
 * map differently for a socket call and a system call, as EPERM does.
 */
#include "platform/error_table.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "tests/support/case_name.h"

namespace {

// A native value standing in two rows of one column fails here as well, since its mapper can
// return only one of the two numbers.
TEST(ErrorTable, EveryNativeValueMapsToItsRowAndEveryRowHasText) {
    std::set<int> numbers;
    for (const ErrorEntry& entry : ErrorTable()) {
        SCOPED_TRACE(entry.number);
        EXPECT_TRUE(numbers.insert(entry.number).second) << "a number stands in two rows";
        // Asserted, because strlen below must not be given a null pointer.
        ASSERT_NE(entry.text, nullptr);
        EXPECT_GT(std::strlen(entry.text), 0u);
        EXPECT_STREQ(ErrorText(entry.number), entry.text);
        for (int value : entry.socketErrnos) {
            // Zero marks an empty slot and is no native value to look up.
            if (value != 0) {
                EXPECT_EQ(MapSocketErrno(value), entry.number) << value;
            }
        }
        for (int value : entry.resolverResults) {
            if (value != 0) {
                EXPECT_EQ(MapResolverResult(value, 0), entry.number) << value;
            }
        }
        for (int value : entry.systemErrnos) {
            if (value != 0) {
                EXPECT_EQ(MapSystemErrno(value), entry.number) << value;
            }
        }
    }
}

struct MappingCase {
    const char* name;
    int (*map)(int);
    int native;
    int number;
};

// Gives the two-argument mapper the one-argument shape of MappingCase::map. The errno is fixed at
// 0, as it matters here only for EAI_SYSTEM, which has its own test.
int Resolver(int result) {
    return MapResolverResult(result, 0);
}

class Mapping : public testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, GivesTheReportedNumber) {
    EXPECT_EQ(GetParam().map(GetParam().native), GetParam().number);
}

// The last two cases have no row and must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Mapping,
    testing::Values(MappingCase{"Refused", MapSocketErrno, ECONNREFUSED, 10061},
                    MappingCase{"InProgressIsWouldBlock", MapSocketErrno, EINPROGRESS, 10035},
                    MappingCase{"AgainIsWouldBlock", MapSocketErrno, EAGAIN, 10035},
                    MappingCase{"SocketPermission", MapSocketErrno, EPERM, 10013},
                    MappingCase{"ClockPermissionIsAPrivilege", MapSystemErrno, EPERM, 1314},
                    MappingCase{"ClockInvalid", MapSystemErrno, EINVAL, 87},
                    MappingCase{"NoName", Resolver, EAI_NONAME, 11001},
                    MappingCase{"Again", Resolver, EAI_AGAIN, 11002},
                    MappingCase{"NoData", Resolver, EAI_NODATA, 11004},
                    MappingCase{"AddressFamily", Resolver, EAI_ADDRFAMILY, 11004},
                    MappingCase{"Overflow", Resolver, EAI_OVERFLOW, 10022},
                    MappingCase{"UnnamedErrnoAsItIs", MapSocketErrno, EXDEV, EXDEV},
                    MappingCase{"UnnamedSystemErrnoAsItIs", MapSystemErrno, ESRCH, ESRCH}),
    test::CaseName());

// EAI_SYSTEM only says that the cause is in errno, so the second argument decides; with errno 0
// there is no cause to name and 11003 stands in.
TEST(ErrorTable, ASystemResolverFailureReportsItsErrno) {
    EXPECT_EQ(MapResolverResult(EAI_SYSTEM, EMFILE), 10024);
    EXPECT_EQ(MapResolverResult(EAI_SYSTEM, 0), 11003);
}

TEST(ErrorTable, NumbersWithoutARowHaveNoText) {
    EXPECT_EQ(ErrorText(0), nullptr);
    EXPECT_EQ(ErrorText(12345), nullptr);
    EXPECT_NE(ErrorText(13), nullptr);
    EXPECT_NE(ErrorText(1226), nullptr);
}

}  // namespace
