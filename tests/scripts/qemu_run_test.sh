#!/usr/bin/env bash
# Does scripts/qemu-run keep a cross-built program in a user namespace, away from the clock?
# scripts/qemu-run keeps a cross-built program in a user namespace of its own
# and out of reach of the clock. Run from the machine's own namespace, as
# CTest runs it, with the privilege probe as the program:
#
#   tests/scripts/qemu_run_test.sh CHECK PROBE EMULATOR-COMMAND...
#     own-namespace   a new namespace is entered: the probe's apply, which
#                     refuses outside one, runs and the kernel refuses it
#     bounding-set    CAP_SYS_TIME has left the bounding set: the probe,
#                     root of its namespace, does not hold it
#     keep-privilege  --keep-clock-privilege: it does, as root of a namespace does
#     no-uid-map      with the uid map hidden, nothing runs
#
# EMULATOR-COMMAND is scripts/qemu-run with its --qemu and --sysroot.
# Exits 77 (a skip) where no user namespace can be made.
set -euo pipefail
check=$1 probe=$2
shift 2
run=("$@")

# shellcheck source-path=SCRIPTDIR source=prologue.sh
source "$(dirname "$0")/prologue.sh"
unshare -rm true 2>/dev/null || skip "no user namespace can be made here"

# Runs the command line "$@"; sets out and status.
run() {
    status=0
    out=$("$@" 2>&1) || status=$?
}
expect() {  # STATUS OUTPUT
    [ "$status" -eq "$1" ] && [ "$out" = "$2" ] ||
        fail "expected status $1 and \"$2\", got status $status and \"$out\""
}

case $check in
own-namespace)
    run "${run[@]}" --keep-clock-privilege "$probe" apply
    expect 0 "apply=0 error=1314 token=0 effective=0"
    ;;
bounding-set)
    run "${run[@]}" "$probe" startup
    expect 0 "effective=0 permitted=0"
    ;;
keep-privilege)
    run "${run[@]}" --keep-clock-privilege "$probe" startup
    expect 0 "effective=0 permitted=1"
    ;;
no-uid-map)
    run unshare -rm sh -c 'mount --bind /dev/null /proc/$$/uid_map && exec "$@"' sh \
        "${run[@]}" "$probe" startup
    expect 71 "qemu-run: no uid map to read in /proc/self/uid_map, so this may be the machine's own user namespace; nothing run"
    ;;
*)
    fail "no check named $check"
    ;;
esac
