#!/usr/bin/env bash
# Is a cached root used only while its content is what it was made with?
# scripts/lib/sealed_cache.sh on its own, and the caches of
# scripts/vm-test, scripts/vm-test-board and scripts/bare-root-test through
# their --check-cache, with a changed file planted in each. The seal guards
# against accidents (a truncated or damaged file), not against whoever can
# write beside it: planted_root_test.sh shows what holds against that.
#
#   tests/scripts/lib/sealed_cache_test.sh SOURCE CASE
set -euo pipefail
source=$1 check=$2
# shellcheck source=../../../scripts/lib/sealed_cache.sh
source "$source/scripts/lib/sealed_cache.sh"

# shellcheck source-path=SCRIPTDIR source=../prologue.sh
source "$(dirname "$0")/../prologue.sh"
work=$scratch_folder

# A cached file made and sealed; then CHANGE, run in the cache's folder.
planted() {  # FILE CHANGE
    mkdir -p "$(dirname "$1")"
    echo "made once" >"$1"
    seal_cached "$1"
    (cd "$(dirname "$1")" && eval "$2")
}
# FILE and its seal are gone, and MESSAGE said why.
made_anew() {  # FILE MESSAGE
    [ ! -e "$1" ] && [ ! -e "$1.sha256" ] || fail "$1 or its seal is still there"
    [[ $2 == *"$1 is made anew"* ]] || fail "no word of $1 in \"$2\""
}

# name | the change planted in the cache | whether the file is kept
library_cases=(
    "intact|:|kept"
    "changed-byte|sed -i s/^m/M/ file|made anew"
    "grown|echo more >>file|made anew"
    "no-seal|rm file.sha256|made anew"
    "another-files-seal|echo other >other && sha256sum other >file.sha256|made anew"
    "empty-seal|: >file.sha256|made anew"
)

status=0 message=""
for row in "${library_cases[@]}"; do
    IFS='|' read -r name change outcome <<<"$row"
    [ "$name" = "$check" ] || continue
    file=$work/cache/file
    planted "$file" "$change"
    message=$(cached_intact "$file" 2>&1) || status=$?
    if [ "$outcome" = kept ]; then
        [ $status -eq 0 ] && [ -z "$message" ] && [ "$(cat "$file")" = "made once" ] ||
            fail "not kept: status $status, \"$message\""
    else
        [ $status -eq 1 ] || fail "taken as intact"
        made_anew "$file" "$message"
    fi
    echo "$outcome: ${message:-no word}"
    exit 0
done

case $check in
seal-without-file)
    file=$work/cache/file
    planted "$file" "rm file"
    message=$(cached_intact "$file" 2>&1) || status=$?
    [ $status -eq 1 ] && [ ! -e "$file.sha256" ] && [ -z "$message" ] ||
        fail "status $status, seal $(ls "$file.sha256" 2>&1), \"$message\""
    ;;
vm-test-caches | vm-test-board-caches)
    # One root intact and one changed, as two runs' keys would leave them;
    # --check-cache keeps the first and drops the second.
    vm=$work/build/vm
    planted "$vm/root-1.cpio" ":"
    planted "$vm/root-2.cpio" "echo changed >>root-2.cpio"
    script=${check%-caches}
    message=$("$source/scripts/$script" --check-cache "$work/build" 2>&1) || fail "status $?: $message"
    cached_intact "$vm/root-1.cpio" || fail "the intact root was not kept"
    made_anew "$vm/root-2.cpio" "$message"
    ;;
bare-root-test-cache)
    planted "$work/bare/bookworm-apt.tar" "echo changed >>bookworm-apt.tar"
    message=$("$source/scripts/bare-root-test" --check-cache "$work/bare" 2>&1) || fail "status $?: $message"
    made_anew "$work/bare/bookworm-apt.tar" "$message"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "made anew: ${message:-no word}"
