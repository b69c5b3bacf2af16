#!/usr/bin/env bash
# Does the user-namespace check, in C++ and in bash, refuse where the uid map cannot tell?
# The user-namespace check fails closed in both of its forms: where
# /proc/self/uid_map cannot be read, or is empty, neither the C++ form (the
# privilege probe's apply, which would set the clock) nor the bash form
# (scripts/in_private_network.sh, which would mount over /etc) acts.
#
#   tests/scripts/lib/user_namespace_test.sh CHECK SOURCE_DIR PROBE [RUNNER...]
#     probe                  the probe's apply refuses, sets nothing
#     private-network-script the script refuses and runs no command
#   RUNNER: what runs the probe, for a cross-built one (the emulator and its
#   options)
#
# Each case runs in a user and mount namespace of its own, with the map
# hidden (procfs covered by an empty tmpfs) or empty (/dev/null bound over
# the map of the process that then becomes the subject): were the check to
# pass there, the kernel would still refuse the clock and the mounts would
# stay in that namespace. Exits 77 (a skip) where no such namespace can be
# made.
set -euo pipefail
check=$1 source=$2 probe=$3
shift 3
runner=("$@")

# shellcheck source-path=SCRIPTDIR source=../prologue.sh
source "$(dirname "$0")/../prologue.sh"
unshare -rm true 2>/dev/null || skip "no user and mount namespace can be made here"

work=$scratch_folder

# Runs the subject's command line ("$@") with the map hidden as $1 says;
# sets out and status.
run_hidden() {
    local hiding=$1
    shift
    status=0
    out=$(unshare -rm sh -c "$hiding && exec \"\$@\"" sh "$@" 2>&1) || status=$?
}

hidden="mount -t tmpfs none /proc"
empty='mount --bind /dev/null /proc/$$/uid_map'
case $check in
# The probe, built with the sanitizers, needs the rest of /proc to run at
# all; an empty map and one that cannot be opened both give it no line.
probe) hidings=("$empty") ;;
*) hidings=("$hidden" "$empty") ;;
esac

for hiding in "${hidings[@]}"; do
    case $check in
    probe)
        run_hidden "$hiding" ${runner[@]+"${runner[@]}"} "$probe" apply
        [ "$status" -eq 3 ] || fail "$hiding: status $status (expected 3): $out"
        [ "$out" = "refused: not inside a user namespace of its own" ] ||
            fail "$hiding: expected the refusal alone, got: $out"
        ;;
    private-network-script)
        marker=$work/ran
        run_hidden "$hiding" "$source/scripts/in_private_network.sh" none -- touch "$marker"
        [ "$status" -eq 71 ] || fail "$hiding: status $status (expected 71): $out"
        [ "$out" = "in_private_network.sh: no uid map to read in /proc/self/uid_map; not run" ] ||
            fail "$hiding: expected one line about the uid map, got: $out"
        [ ! -e "$marker" ] || fail "$hiding: the command ran"
        ;;
    *)
        fail "no check named $check"
        ;;
    esac
done
