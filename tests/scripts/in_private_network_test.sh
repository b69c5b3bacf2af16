#!/usr/bin/env bash
# Does scripts/in_private_network.sh refuse a wrong command line with its usage status and message, running nothing?
# Each case runs the script under `unshare -rmn`, as its callers do, with a
# command that would leave a mark; the script must exit 64 with the one
# line given, and the command must not run. Outside such a namespace the
# script refuses before it reads its arguments, also with 64.
#
#   in_private_network_test.sh SOURCE
#
# Exits 77 (a skip) where no user namespace can be made.
set -euo pipefail
source=$1
script=$source/scripts/in_private_network.sh

# shellcheck source-path=SCRIPTDIR source=prologue.sh
source "$(dirname "$0")/prologue.sh"
unshare -rmn true 2>/dev/null || skip "no user namespace can be made here"
work=$scratch_folder
marker=$work/ran
usage="usage: in_private_network.sh [--hosts FILE] RESPONDER|none [OPTIONS...] -- COMMAND..."

# name | the arguments, as words of bash | the line expected
cases=(
    "hosts-without-a-file|--hosts|$usage"
    "nothing||$usage"
    "empty-responder|''|$usage"
    "no-separator|none touch \"\$marker\"|in_private_network.sh: no command after --"
    "nothing-after-separator|none --|in_private_network.sh: no command after --"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name arguments expected <<<"$row"
    words=()
    eval "words=($arguments)"
    status=0
    out=$(unshare -rmn "$script" ${words[@]+"${words[@]}"} 2>&1) || status=$?
    [ $status -eq 64 ] && [ "$out" = "$expected" ] ||
        fail "$name: expected status 64 and \"$expected\", got status $status and \"$out\""
    [ ! -e "$marker" ] || fail "$name: the command ran"
done

# Only from the machine's own user namespace is "outside" outside.
if ! grep -qE '^ *0 +0 +4294967295 *$' /proc/self/uid_map; then
    echo "every wrong command line refused with 64 and its line (run in a user namespace: not tried outside one)"
    exit 0
fi
status=0
out=$("$script" none -- touch "$marker" 2>&1) || status=$?
[ $status -eq 64 ] && [ "$out" = "in_private_network.sh: run it under 'unshare -rmn', not directly" ] ||
    fail "outside a namespace: expected status 64 and the refusal, got status $status and \"$out\""
[ ! -e "$marker" ] || fail "outside a namespace: the command ran"
echo "every wrong command line refused with 64 and its line"
