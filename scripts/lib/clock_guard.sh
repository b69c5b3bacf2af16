# shellcheck shell=bash
# Sourced by every script that starts code which is not ours to trust with
# the clock: the guard that keeps such code away from this machine's clock,
# written once. The wrappers (scripts/wine-run, scripts/qemu-run) use all of
# it; scripts/get-chronyd, which asks the unpacked chronyd its version, the
# bounding set; scripts/bare-root-test the bit, to check every set, and the
# words, for the user namespace that it enters.
#
#   clock_guard_read_map       reads the uid map ($uid_map); exits 71 when it
#                              cannot be read, as this may be the machine's own
#                              user namespace
#   clock_guard_enter MADE_HERE COMMAND...
#                              outside a user namespace of our own, runs
#                              COMMAND (the script again, with its marker that
#                              MADE_HERE then holds) in a new user and network
#                              namespace, `unshare -rn --kill-child`, in place
#                              of the shell; returns inside one
#   clock_guard_can_enter MADE_HERE
#                              what clock_guard_enter needs, checked before a
#                              script does anything else outside: exits 70
#                              when MADE_HERE is set (the namespace that the
#                              script made is not one of its own), 69 without
#                              unshare
#   clock_guard_loopback       loopback up, in a network namespace made here
#   without_clock_privilege COMMAND...
#                              runs COMMAND with CAP_SYS_TIME out of the
#                              bounding set
#   exec_without_clock_privilege COMMAND...
#                              the same, in place of the shell
#   clock_guard_holds SET      true when SET, a capability set as
#                              /proc/PID/status shows it (CapBnd: ...), holds
#                              CAP_SYS_TIME
#   clock_guard_unbind         the words that take CAP_SYS_TIME out of the
#                              bounding set before a command, for a command
#                              that runs where the set is whole again (a user
#                              namespace that it enters)
#
# Failures go to standard error under the script's name and exit with the
# wrapper statuses: 69 a tool is missing, 70 unshare did not do its part, 71
# the uid map cannot be read.
#
# Why: code started here makes its system calls through this machine's
# kernel (Wine's, or a foreign program's under user-mode emulation), and run
# by root in the machine's own user namespace a clock call would step this
# machine's clock. In a user namespace of its own the kernel refuses the
# clock to everyone, whatever the code asks. CAP_SYS_TIME also leaves the
# bounding set, so that nothing started there holds it at all.

# shellcheck source-path=SCRIPTDIR source-path=SCRIPTDIR/lib
source "$(dirname "${BASH_SOURCE[0]}")/user_namespace.sh"

clock_guard_fail() {  # STATUS MESSAGE
    echo "${0##*/}: $2" >&2
    exit "$1"
}

clock_guard_read_map() {
    read_uid_map || clock_guard_fail 71 "no uid map to read in /proc/self/uid_map, so this may be the machine's own user namespace; nothing run"
}

clock_guard_can_enter() {  # MADE_HERE
    in_own_user_namespace && return 0
    [ -z "$1" ] || clock_guard_fail 70 "unshare made no user namespace"
    command -v unshare >/dev/null || clock_guard_fail 69 "unshare is missing (util-linux)"
}

clock_guard_enter() {  # MADE_HERE COMMAND...
    in_own_user_namespace && return 0
    clock_guard_can_enter "$1"
    shift
    exec unshare -rn --kill-child -- "$@"
}

clock_guard_loopback() {
    command -v ip >/dev/null || clock_guard_fail 69 "ip is missing (iproute2)"
    ip link set lo up
}

# CAP_SYS_TIME, the one capability named here: by its bit in the kernel's
# capability sets (linux/capability.h), and by setpriv's name for it.
clock_guard_bit=25
clock_guard_unbind=(setpriv --bounding-set -sys_time --)

clock_guard_holds() {  # SET
    (((0x$1 >> clock_guard_bit) & 1))
}

# The words that take CAP_SYS_TIME out of the bounding set before a command,
# in $clock_guard_words; none where the set lacks it already. The set is
# read in /proc first, as dropping a capability that it no longer holds needs
# CAP_SETPCAP, which a test's namespace may have given up.
clock_guard_words=()
clock_guard_drop() {
    local bounding
    bounding=$(sed -n 's/^CapBnd:[[:space:]]*//p' /proc/self/status)
    clock_guard_words=()
    if clock_guard_holds "$bounding"; then
        command -v setpriv >/dev/null || clock_guard_fail 69 "setpriv is missing (util-linux)"
        clock_guard_words=("${clock_guard_unbind[@]}")
    fi
}

without_clock_privilege() {  # COMMAND...
    clock_guard_drop
    ${clock_guard_words[@]+"${clock_guard_words[@]}"} "$@"
}

# The same, in place of the shell: signals meant for the script reach the
# command, and nothing of the script outlives it.
exec_without_clock_privilege() {  # COMMAND...
    clock_guard_drop
    exec ${clock_guard_words[@]+"${clock_guard_words[@]}"} "$@"
}
