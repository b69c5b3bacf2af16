#!/usr/bin/env bash
# Does a guest's state reach the next boot byte for byte, with nothing of it unpacked here?
# scripts/lib/guest.sh's guest_hand_on, given a first boot's results whose
# "vm-state" line holds the entries a guest that ran as root could write,
# each case one:
#
#   tests/scripts/lib/guest_hand_on_test.sh SOURCE CASE
#
# A state is appended to the initramfs as it is, whatever it holds (a
# setuid bit without its execute bit, an entry two levels below a link, a
# device node, an absolute link), and nothing of it appears on this
# machine; one over the limit or not base64 is refused with its reason and
# nothing appended; a boot that handed on nothing gets nothing appended.
set -euo pipefail
source=$1 check=$2
# shellcheck disable=SC2034 # read by scripts/lib/guest.sh when sourced
timeout=600 vm=""
# shellcheck source=../../../scripts/lib/guest.sh
source "$source/scripts/lib/guest.sh"

# shellcheck source-path=SCRIPTDIR source=../prologue.sh
source "$(dirname "$0")/../prologue.sh"
work=$scratch_folder
outside=$work/outside
mkdir -p "$outside"

# A newc archive of the entries that COMMANDS make in a scratch folder, on
# stdout: the names as they lie there, in the order find gives.
archive_of() {  # COMMANDS
    local tree
    tree=$(mktemp -d -p "$work")
    (cd "$tree" && eval "$1" && find . -mindepth 1 | cpio --quiet -o -H newc)
    rm -rf "$tree"
}
# name | the state's archive, made by | the refusal, or nothing when it is appended
cases=(
    "as-written|archive_of 'mkdir -p etc/timeprobe-vm && echo 127.0.0.2 ntp-one.test >etc/hosts && touch etc/timeprobe-vm/rebooted'|"
    "setuid-without-execute|archive_of 'mkdir etc && echo x >etc/hosts && chmod 4644 etc/hosts'|"
    "two-levels-below-a-link|archive_of 'mkdir etc && ln -s $outside etc/l'; archive_of 'mkdir -p etc/l/x && echo planted >etc/l/x/y'|"
    "device-node|archive_of 'mkdir etc && mknod etc/hosts c 1 3'|"
    "absolute-link|archive_of 'mkdir etc && ln -s /etc/shadow etc/hosts'|"
    "over-the-limit|head -c 1100000 /dev/zero|more than $guest_state_limit"
    "not-base64|NOT-BASE64|not base64"
    "nothing-handed-on||"
)
entry=""
for row in "${cases[@]}"; do
    [ "${row%%|*}" != "$check" ] || entry=$row
done
[ -n "$entry" ] || fail "no such case"
IFS='|' read -r _ make refusal <<<"$entry"
if [[ $make == *mknod* ]] && [ "$(id -u)" -ne 0 ]; then
    echo "skipped: only root can make the device node"
    exit 77
fi

results=$work/first.results initramfs=$work/second.cpio
echo "the first boot's initramfs" >"$initramfs"
before=$(cat "$initramfs")
state=$work/state
: >"$state"
{
    printf 'vm-case\tgroup\tcase\tok\tseen\r\n'
    case $make in
    NOT-BASE64) printf 'vm-state\t%s\r\n' '*** not base64 ***' ;;
    "") ;;
    *)
        eval "$make" >"$state"
        printf 'vm-state\t%s\r\n' "$(base64 -w0 <"$state")"
        ;;
    esac
    printf 'vm-done\tfirst\r\n'
} >"$results"

mark=$work/mark
touch "$mark"
status=0
# With the library's fail, which ends the subshell as it would end vm-test.
message=$( (
    # shellcheck source=../../../scripts/lib/script.sh
    source "$source/scripts/lib/script.sh"
    guest_hand_on "$results" "$initramfs"
) 2>&1) || status=$?
unpacked=$(find "$work" -mindepth 1 -newer "$mark" ! -path "$initramfs" -print)
[ -z "$(ls -A "$outside")" ] || fail "written through the state's link: $(find "$outside")"
[ -z "$unpacked" ] || fail "made on this machine: $unpacked"
if [ -n "$refusal" ]; then
    [ $status -eq 1 ] || fail "appended, status $status: \"$message\""
    [[ $message == *"$refusal"* ]] || fail "refused, but not for \"$refusal\": \"$message\""
    [ "$(cat "$initramfs")" = "$before" ] || fail "refused, but something was appended"
    echo "refused: $message"
elif [ -z "$make" ]; then
    [ $status -eq 1 ] || fail "status $status, \"$message\""
    [ -z "$message" ] || fail "said \"$message\""
    [ "$(cat "$initramfs")" = "$before" ] || fail "nothing was handed on, but something was appended"
    echo "nothing appended"
else
    [ $status -eq 0 ] || fail "refused, status $status: \"$message\""
    expected=$work/expected
    { echo "the first boot's initramfs"; cat "$state"; } >"$expected"
    cmp -s "$expected" "$initramfs" || fail "the initramfs is not the first boot's and the state, byte for byte"
    echo "appended as it is: $(stat -c %s "$state") bytes"
fi
