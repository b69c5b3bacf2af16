# shellcheck shell=bash
# Sourced by the scripts that boot a throwaway test guest under qemu's system
# emulator (scripts/vm-test, scripts/vm-test-board): what both do, once. Each
# sets $vm (its folder in the build tree) and $timeout (seconds) first.
#
#   guest_lock                   holds $vm/lock until the script ends: a second
#                                run on the same build tree waits for the first
#                                (saying so) rather than share its caches and
#                                its run/ folder
#   guest_key                    a cache's name for what went into it: the
#                                first 16 hex digits of the SHA256 of stdin
#   guest_keep PARTIAL FILE      puts PARTIAL in place as FILE, sealed
#                                (scripts/lib/sealed_cache.sh), and removes
#                                the other files of its kind (NAME-KEY...)
#   guest_archive FOLDER [--owners]
#                                FOLDER as a newc archive on stdout, in
#                                sorted order: every entry root's, or with
#                                --owners each its own
#   guest_boot CONSOLE QEMU...   runs the guest, waits for it until
#                                $guest_deadline, and fails with the end of
#                                CONSOLE when it does not end in time or its
#                                qemu fails; qemu's own output goes to
#                                CONSOLE.qemu
#   guest_table HEADING          the case lines on stdin as a table; sets
#                                $guest_misses (a FAIL each, and one if there
#                                is no case at all)
#   guest_hand_on RESULTS INITRAMFS
#                                appends the state that a boot handed on in
#                                RESULTS to the next boot's INITRAMFS (below);
#                                false, appending nothing, when it handed on
#                                nothing
#
# The deadline ($guest_deadline, $timeout s from when this file is sourced
# unless the script sets it later) bounds the boots. On any exit, the guest's
# qemu is ended and every path in the array $scratch removed.

# shellcheck disable=SC2154 # vm and timeout are the sourcing script's
# shellcheck source-path=SCRIPTDIR source=script.sh
source "$(dirname "${BASH_SOURCE[0]}")/script.sh"
# shellcheck source-path=SCRIPTDIR source=sealed_cache.sh
source "$(dirname "${BASH_SOURCE[0]}")/sealed_cache.sh"

qemu_pid=""
scratch=()
guest_deadline=$((SECONDS + ${timeout:-600}))
guest_misses=0

guest_clean_up() {
    if [ -n "$qemu_pid" ]; then
        kill "$qemu_pid" 2>/dev/null || true
        wait "$qemu_pid" 2>/dev/null || true
    fi
    [ ${#scratch[@]} -eq 0 ] || rm -rf "${scratch[@]}"
}
trap guest_clean_up EXIT
trap 'exit 130' INT TERM

guest_lock() {
    mkdir -p "$vm"
    exec {guest_lock_fd}>"$vm/lock"
    if ! flock -n "$guest_lock_fd"; then
        echo "${0##*/}: another run uses $vm; waiting for it to end"
        flock "$guest_lock_fd"
    fi
}

guest_key() {
    sha256sum | cut -c1-16
}

guest_keep() {  # PARTIAL FILE
    mv "$1" "$2"
    seal_cached "$2"
    local kind=${2%-*}
    find "${2%/*}" -maxdepth 1 -name "${kind##*/}-*" ! -path "$2" ! -path "$2.sha256" -exec rm -rf {} +
}

guest_archive() {  # FOLDER [--owners]
    local owners=(-R 0:0)
    [ "${2:-}" != --owners ] || owners=()
    (cd "$1" && find . -mindepth 1 -print0 | LC_ALL=C sort -z |
        cpio --quiet --null -o -H newc ${owners[@]+"${owners[@]}"} --reproducible) || fail "cpio failed on $1"
}

guest_boot() {  # CONSOLE QEMU-COMMAND...
    local console=$1 status=0
    shift
    "$@" >"$console.qemu" 2>&1 &
    qemu_pid=$!
    # Waited for here, not by timeout(1), so that the trap can end qemu.
    while kill -0 "$qemu_pid" 2>/dev/null; do
        if [ $SECONDS -ge $guest_deadline ]; then
            kill "$qemu_pid"
            wait "$qemu_pid" 2>/dev/null || true
            qemu_pid=""
            tail -20 "$console" >&2
            fail "the guest did not finish within $timeout s; its console: $console"
        fi
        sleep 0.2
    done
    wait "$qemu_pid" || status=$?
    qemu_pid=""
    if [ $status -ne 0 ]; then
        cat "$console.qemu" >&2
        tail -20 "$console" >&2
        fail "$1 exited with status $status; its console: $console"
    fi
}

# What a boot hands on to the next (scripts/vm-test's first boot, a guest
# that ran as root) is its "vm-state" line: a newc archive, in base64, that
# the guest's kernel unpacks over its root at the next boot. This machine
# decodes it and appends it as it is, and never unpacks it; so nothing in it
# can act here, and its size is all there is to check.
guest_state_limit=$((1024 * 1024))

guest_hand_on() {  # RESULTS INITRAMFS
    local state=$2.state size
    grep -q $'^vm-state\t' "$1" || return 1
    if ! sed -n 's/^vm-state\t//p' "$1" | tr -d '\r' | base64 -d >"$state" 2>/dev/null; then
        rm -f "$state"
        fail "the guest's vm-state line is not base64 (in $1)"
    fi
    size=$(stat -c %s "$state")
    if [ "$size" -eq 0 ]; then
        rm -f "$state"
        return 1
    fi
    if [ "$size" -gt $guest_state_limit ]; then
        rm -f "$state"
        fail "the guest's vm-state is $size bytes, more than $guest_state_limit (in $1)"
    fi
    cat "$state" >>"$2"
    rm -f "$state"
}

guest_table() {  # HEADING
    local cases=0 group name result detail
    guest_misses=0
    printf '\n%-16s %-56s %-4s %s\n' "$1" case "" "what was seen"
    while IFS=$'\t' read -r _ group name result detail; do
        printf '%-16s %-56s %-4s %s\n' "$group" "$name" "$result" "$detail"
        [ "$result" = ok ] || guest_misses=$((guest_misses + 1))
        cases=$((cases + 1))
    done < <(tr -d '\r' | grep $'^vm-case\t')
    echo
    [ $cases -gt 0 ] || guest_misses=$((guest_misses + 1))
}
