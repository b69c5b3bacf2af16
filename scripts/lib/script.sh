# shellcheck shell=bash
# What the scripts in scripts/ share, each once, in the files of this folder:
#
#   script.sh          this file: how a script ends, and the root check
#   architectures.sh   the architectures we build for, by every name a tool
#                      gives them
#   debian_package.sh  a package fetched from Debian's archive into the build
#                      tree, and checked against apt's index, never installed
#   sealed_cache.sh    a file made for the next run, used only while its
#                      content is what its SHA256 beside it says (a check
#                      against accidents)
#   guest.sh           what the two scripts that boot a test guest share:
#                      the boot and its deadline, the table of cases, the
#                      clean-up, the cache key and lock; and the state that
#                      one boot hands on to the next, appended unopened
#   clock_guard.sh     foreign code kept away from this machine's clock
#   user_namespace.sh  whether the shell runs in a user namespace of its own
#   source_copy.sh     a copy of the source as a user gets it, without build
#                      trees or history
#   temporary_folder.sh  where root makes a folder for another user to work in
#   readme.sh          the README's Install block, for the checks that run it
#   test_preset.sh     ctest through a test preset, on a tree in any folder
#   skipped_tests.awk  the tests that a ctest run skipped, and why
#
# How a script ends, for whoever runs it:
#
#   - A tool (test, test-cross, package, bench, demo, install-deps, get-*,
#     vm-test, bare-root-test, source-date-epoch): 0 when it did its job;
#     1 when it could not, with "NAME: why" on standard error (usage_error
#     and fail below); 2 for a usage error, with "usage: scripts/NAME ..."
#     on standard error. A tool whose work needs root fails without it
#     (need_root); scripts/test skips the stages that need root instead.
#   - A wrapper, which stands in for the program that it runs (wine-run,
#     qemu-run, in_private_network.sh): the program's own status, so that
#     the wrapper's own failures take the numbers of sysexits.h, which
#     programs rarely use: 64 usage, 69 a tool or service it needs is
#     missing or did not start, 70 a step of its own went wrong (unshare
#     made no user namespace), 71 the system would not tell or allow what it
#     must know (no uid map to read; /etc cannot be layered), 73 a file or
#     folder it needs cannot be made. Each says "NAME: why" first.
#   - A check that CTest runs (tests/**/*.sh): 0 passed; 1 failed, with
#     "FAILED: ..."; 77, which CTest counts as a skip, with "skipped: why".
#     The tests of scripts/ (tests/scripts/) have it from their prologue,
#     tests/scripts/prologue.sh.
#
#   fail MESSAGE...          "NAME: MESSAGE" on standard error, exit 1
#   usage_error USAGE...     "usage: USAGE" on standard error, exit 2
#   is_root                  true when the script runs as root
#   need_root WHY            fail "needs root: WHY" unless root
#   as_root COMMAND...       COMMAND as root: itself when root, else through
#                            sudo; fails when there is no sudo

fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

usage_error() {
    echo "usage: $*" >&2
    exit 2
}

is_root() {
    [ "$(id -u)" -eq 0 ]
}

need_root() {  # WHY
    is_root || fail "needs root: $1"
}

as_root() {  # COMMAND...
    if is_root; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        fail "needs root, or sudo, to run: $*"
    fi
}
