// Does opening a socket again close the descriptor that the object held?
// Linux only: the socket object's hold on its descriptor, counted in
// /proc/self/fd; ../object_test.cpp holds what both systems share.
#include <gtest/gtest.h>

#include "socket/socket.h"
#include "tests/support/sockets.h"

namespace {

using test::ErrorOf;
using test::IsOpenDescriptor;

TEST(Socket, OpeningAgainClosesTheSocketItHeld) {
    CWSocket s;
    s.Open(true, false);
    const int old = s.Handle();
    const int before = test::OpenDescriptorCount();
    s.Open(false, true);
    EXPECT_EQ(test::OpenDescriptorCount(), before);
    EXPECT_TRUE(old == s.Handle() || !IsOpenDescriptor(old));
    EXPECT_EQ(ErrorOf([&] { s.Open(SOCK_STREAM, 0, 12345); }), 10047);
    EXPECT_EQ(test::OpenDescriptorCount(), before - 1);
}

}  // namespace
