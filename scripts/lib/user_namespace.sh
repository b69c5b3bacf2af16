# shellcheck shell=bash
# Sourced by the scripts that must never act in the machine's own user
# namespace (scripts/lib/clock_guard.sh for the wrappers,
# scripts/in_private_network.sh): whether this shell runs in a user
# namespace of its own.
#
#   read_uid_map            reads /proc/self/uid_map into $uid_map; fails, with
#                           $uid_map empty, when it cannot be read or is empty
#   in_own_user_namespace   true when the map read is not the machine's own
#
# The machine's own user namespace maps every user ID to itself. A map that
# cannot be read, or is empty, leaves no way to tell it from another, so it
# counts as the machine's own.

uid_map=""

read_uid_map() {
    local lines=()
    uid_map=""
    # Read by the shell itself, not a child: /proc/self is the reader.
    { mapfile -t lines </proc/self/uid_map; } 2>/dev/null || return 1
    [ ${#lines[@]} -gt 0 ] || return 1
    uid_map=$(printf '%s\n' "${lines[@]}")
}

in_own_user_namespace() {
    [ -n "$uid_map" ] && ! grep -qE '^ *0 +0 +4294967295 *$' <<<"$uid_map"
}
