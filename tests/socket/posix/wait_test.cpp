// Do the waits for readiness work on a descriptor above 1024?
// Linux only: the waits on a descriptor above 1024, placed there with fcntl
// under the process's rlimit; ../wait_test.cpp holds what both systems share.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include "socket/socket.h"
#include "tests/socket/posix/raw_address.h"

namespace {

using test::Loopback4;
using test::Raw;

TEST(Socket, WaitsWorkOnDescriptorsAbove1024) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur <= 2000) {
        GTEST_SKIP() << "the descriptor limit " << limit.rlim_cur
                     << " is too low to place one at 2000";
    }
    CWSocket s;
    s.Open(true, false);
    const int high = fcntl(s.Handle(), F_DUPFD_CLOEXEC, 2000);
    ASSERT_GE(high, 2000);
    s.Attach(high);
    const sockaddr_in any = Loopback4();
    s.Bind(Raw(any), sizeof any);
    EXPECT_TRUE(s.WaitWritable(1000));
    EXPECT_FALSE(s.WaitReadable(10));
}

}  // namespace
