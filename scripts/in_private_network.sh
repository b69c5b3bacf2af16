#!/usr/bin/env bash
# Runs one command against our SNTP responder on port 123, inside the private
# user, mount and network namespace that `unshare -rmn` has made for this
# script: nothing leaves the machine, the real port 123 is not needed, and
# names resolve from a hosts file of the test's own, never through DNS.
#
#   unshare -rmn in_private_network.sh [--hosts FILE] RESPONDER|none [OPTIONS...] -- COMMAND...
#
# The responder listens on 127.0.0.1 and ::1 port 123 with the given options;
# "none" starts no responder. The script exits with the command's status;
# its own failures are 64 usage (not run under unshare -rmn), 70 the
# responder did not start, 71 no uid map to read, or /etc cannot be layered
# (scripts/lib/script.sh).
set -euo pipefail
usage() {
    echo "usage: in_private_network.sh [--hosts FILE] RESPONDER|none [OPTIONS...] -- COMMAND..." >&2
    exit 64
}
# shellcheck source-path=SCRIPTDIR source=lib/user_namespace.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/user_namespace.sh"
# The mounts below would change this machine's own /etc outside the
# namespace made for the script, so it refuses to run anywhere else,
# and wherever the uid map cannot tell.
if ! read_uid_map; then
    echo "in_private_network.sh: no uid map to read in /proc/self/uid_map; not run" >&2
    exit 71
fi
if ! in_own_user_namespace; then
    echo "in_private_network.sh: run it under 'unshare -rmn', not directly" >&2
    exit 64
fi
hosts=""
if [ "${1:-}" = "--hosts" ]; then
    [ $# -ge 2 ] || usage
    hosts=$2
    shift 2
fi
[ $# -ge 1 ] && [ -n "$1" ] || usage
responder=$1
shift
# Each option stays the argument it was, spaces and all.
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
done
[ $# -gt 1 ] || { echo "in_private_network.sh: no command after --" >&2; exit 64; }
shift

folder=$(mktemp -d)
pids=()
etc_layer=""
# shellcheck disable=SC2317  # run by the EXIT trap
clean_up() {
    local pid
    for pid in ${pids[@]+"${pids[@]}"}; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [ -n "$etc_layer" ]; then
        umount /etc "$etc_layer" 2>/dev/null || true
    fi
    rm -rf "$folder"
}
trap clean_up EXIT

# A bind mount needs a file to cover, and a bare system has no /etc/hosts
# (Debian's netbase makes it): there, the namespace sees /etc through a
# layer in memory of its own, where the missing files are made. The
# machine's /etc is never written.
if [ ! -e /etc/hosts ] || [ ! -e /etc/nsswitch.conf ]; then
    etc_layer=$folder/etc-layer
    mkdir "$etc_layer"
    mount -t tmpfs tmpfs "$etc_layer"
    mkdir "$etc_layer/upper" "$etc_layer/work"
    # The kernel refuses the layer where /etc has mounts of its own inside.
    mount -t overlay overlay \
        -o "lowerdir=/etc,upperdir=$etc_layer/upper,workdir=$etc_layer/work" /etc ||
        { echo "in_private_network.sh: no /etc/hosts, and /etc cannot be layered" >&2; exit 71; }
    touch /etc/hosts /etc/nsswitch.conf
fi

printf 'hosts: files\n' > "$folder/nsswitch.conf"
mount --bind "$folder/nsswitch.conf" /etc/nsswitch.conf
if [ -z "$hosts" ]; then
    hosts="$folder/hosts"
    printf '127.0.0.1 localhost\n::1 localhost\n' > "$hosts"
fi
mount --bind "$hosts" /etc/hosts
ip link set lo up

if [ "$responder" != none ]; then
    for address in 127.0.0.1 ::1; do
        "$responder" --listen "$address" --port 123 --port-file "$folder/port-$address" \
            --quiet --lifetime 60 ${options[@]+"${options[@]}"} &
        pids+=("$!")
    done
    tries=0
    until [ -s "$folder/port-127.0.0.1" ] && [ -s "$folder/port-::1" ]; do
        tries=$((tries + 1))
        [ $tries -le 500 ] || { echo "in_private_network.sh: the responder did not start" >&2; exit 70; }
        sleep 0.01
    done
fi

status=0
"$@" || status=$?
exit $status
