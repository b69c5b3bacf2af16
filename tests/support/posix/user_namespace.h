#pragma once

namespace test {

// True when this process runs in a user namespace of its own, where the
// kernel refuses the clock and the machine's /etc is out of reach: any
// namespace but the machine's own, whose /proc/self/uid_map maps every user
// ID to itself. A map that cannot be read, or is empty, cannot tell them
// apart, so it counts as the machine's own.
bool InOwnUserNamespace();

}  // namespace test
