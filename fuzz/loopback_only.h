#pragma once

// For the targets that resolve names or send: they run only where no
// interface but loopback exists, as in the private network namespace that
// the fuzz stage makes for them (scripts/in_private_network.sh, whose hosts
// file is the only source of names there). Anywhere else a fuzzed name could
// reach a real resolver, and a fuzzed address a real host.
#include <net/if.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

inline void RequireLoopbackOnly(const char* target) {
    struct if_nameindex* const names = if_nameindex();
    bool others = names == nullptr;
    for (const struct if_nameindex* n = names; n != nullptr && n->if_index != 0; ++n) {
        others = others || std::strcmp(n->if_name, "lo") != 0;
    }
    if_freenameindex(names);
    if (others) {
        std::fprintf(stderr,
                     "%s: run it where loopback is the only interface: unshare -rmn "
                     "scripts/in_private_network.sh none -- %s ...\n",
                     target, target);
        std::exit(1);
    }
}

}  // namespace fuzz
