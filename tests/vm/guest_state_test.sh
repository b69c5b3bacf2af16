#!/usr/bin/env bash
# Does a guest's state reach this machine only as the plain files the next boot needs?
# What a guest hands on to its next boot, through scripts/lib/guest_state.sh,
# given a state like the one tests/vm/guest/check writes, with one planted entry each:
#
#   guest_state_test.sh SOURCE CASE
#
# CASE as-written, the state as the guest writes it, must unpack, into a folder of mode 700, as
# files of whoever runs the test whatever owner the archive names; every
# other case must be refused with its reason, and nothing unpacked.
set -euo pipefail
source=$1 case=$2
# shellcheck source=../../scripts/lib/guest_state.sh
source "$source/scripts/lib/guest_state.sh"

fail() {
    echo "FAILED: $case: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What scripts/vm-test lets through.
wanted=(etc etc/hosts etc/timeprobe-vm etc/timeprobe-vm/rebooted etc/systemd etc/systemd/system
    'etc/systemd/system/test-ntp-server-*.service' etc/systemd/system/multi-user.target.wants
    'etc/systemd/system/multi-user.target.wants/test-ntp-server-*.service'
    'etc/systemd/system/multi-user.target.wants/timeprobe@*.service')

# The state as the guest writes it, in $work/tree.
tree=$work/tree
wants=$tree/etc/systemd/system/multi-user.target.wants
mkdir -p "$tree/etc/timeprobe-vm" "$wants"
echo "127.0.0.2 ntp-one.test" >"$tree/etc/hosts"
touch "$tree/etc/timeprobe-vm/rebooted"
echo "[Service]" >"$tree/etc/systemd/system/test-ntp-server-1.service"
ln -s ../../../../etc/systemd/system/test-ntp-server-1.service "$wants/test-ntp-server-1.service"
ln -s ../../../../lib/systemd/system/timeprobe@.service "$wants/timeprobe@::1.service"
ln -s ../test-ntp-server-1.service "$wants/test-ntp-server-2.service"

# name | what is planted (run in $tree) | tar's arguments after the tree's etc
# (-C relative to $tree) | the refusal, or nothing for a state that unpacks
cases=(
    "as-written|:||"
    "device-node|:|-C /dev --transform=s,^null\$,etc/hosts, null|a character device"
    "fifo|rm etc/hosts && mkfifo etc/hosts||a fifo"
    "hard-link|ln -f etc/hosts etc/timeprobe-vm/rebooted||a hard link"
    "setuid-file|chmod 4755 etc/hosts||setuid, setgid or sticky"
    "setgid-folder|chmod 2755 etc/timeprobe-vm||setuid, setgid or sticky"
    "sticky-folder|chmod 1777 etc/systemd||setuid, setgid or sticky"
    "absolute-link|ln -sfn /etc/shadow etc/systemd/system/multi-user.target.wants/timeprobe@::1.service||outside the folder"
    "link-climbing-out|ln -sfn ../../../../../etc/shadow etc/systemd/system/multi-user.target.wants/timeprobe@::1.service||outside the folder"
    "link-climbing-after-a-name|ln -s ../../etc etc/systemd/system/test-ntp-server-3.service && ln -sfn ../test-ntp-server-3.service/../../lib etc/systemd/system/multi-user.target.wants/timeprobe@::1.service||not some \"../\" and then names"
    "file-inside-a-link|mkdir -p ../other/etc/systemd/system && ln -s ../../timeprobe-vm ../other/etc/systemd/system/multi-user.target.wants|-C ../other etc/systemd/system/multi-user.target.wants|a link of the archive"
    "absolute-name|:|-P --transform=s,^etc/hosts\$,/etc/hosts,|an absolute name"
    "name-with-dot-dot|:|-P --transform=s,^etc/hosts\$,etc/../etc/hosts,|a name with \"..\""
    "name-with-a-space|mv etc/hosts 'etc/systemd/system/test-ntp-server-1 x.service'||characters no unit or file of ours has"
    "unneeded-file|echo root::0:0::: >etc/shadow||not a file the next boot needs"
    "over-the-limit|head -c 2000000 /dev/zero >etc/hosts||more than"
)

entry=""
for row in "${cases[@]}"; do
    [ "${row%%|*}" != "$case" ] || entry=$row
done
[ -n "$entry" ] || fail "no such case"
IFS='|' read -r _ plant options refusal <<<"$entry"
(cd "$tree" && eval "$plant")
archive=$work/state.tar.gz
# shellcheck disable=SC2086 # the arguments are words
tar -C "$tree" -cz --owner=1234 --group=1234 -f "$archive" etc $options 2>/dev/null

folder=$work/state
status=0
message=$(unpack_guest_state "$archive" "$folder" "${wanted[@]}" 2>&1) || status=$?
if [ -n "$refusal" ]; then
    [ $status -eq 1 ] || fail "unpacked, status $status: \"$message\""
    [[ $message == *"$refusal"* ]] || fail "refused, but not for \"$refusal\": \"$message\""
    [ ! -e "$folder" ] || fail "refused, but the folder was made: $(find "$folder")"
    echo "refused: $message"
    exit 0
fi

[ $status -eq 0 ] || fail "refused: \"$message\""
[ "$(stat -c %a "$folder")" = 700 ] || fail "the folder has mode $(stat -c %a "$folder"), not 700"
strays=$(find "$folder" -mindepth 1 ! -user "$(id -u)" -printf '%P %u\n')
[ -z "$strays" ] || fail "files of another user: $strays"
modes=$(cd "$folder" && find . -mindepth 1 -printf '%y %m %P %l\n' | LC_ALL=C sort)
expected="d 755 etc 
d 755 etc/systemd 
d 755 etc/systemd/system 
d 755 etc/systemd/system/multi-user.target.wants 
d 755 etc/timeprobe-vm 
f 644 etc/hosts 
f 644 etc/systemd/system/test-ntp-server-1.service 
f 644 etc/timeprobe-vm/rebooted 
l 777 etc/systemd/system/multi-user.target.wants/test-ntp-server-1.service ../../../../etc/systemd/system/test-ntp-server-1.service
l 777 etc/systemd/system/multi-user.target.wants/test-ntp-server-2.service ../test-ntp-server-1.service
l 777 etc/systemd/system/multi-user.target.wants/timeprobe@::1.service ../../../../lib/systemd/system/timeprobe@.service"
[ "$modes" = "$expected" ] || fail "unpacked as
$modes
not as
$expected"
echo "unpacked: $(wc -l <<<"$modes") entries"
