// Does the socket start-up accept the version that the program asks for?
#include "platform/socket_startup.h"

#include <gtest/gtest.h>

namespace {

TEST(SocketStartup, Version22Starts) {
    EXPECT_TRUE(platform::StartSockets(platform::kSocketVersion));
}

}  // namespace
