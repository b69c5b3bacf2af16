#!/usr/bin/env bash
# Does anything of a planted bare root run as this machine's root?
# scripts/bare-root-test's cached root replaced, seal and all, by one of the
# test's own: this machine's dash and umount with their libraries, and, as
# every command that the root's own files would answer (rmdir, env, bash), a
# script that writes down who runs it and fails. The run must fail, and
# what wrote it down must have been root of the namespace alone: uid and
# gid maps that start nowhere near this machine's 0, and the file it wrote
# owned, here, by the namespace's first ID.
#
#   bare_root_test_test.sh SOURCE WORK
#
# Needs this machine's root in its own user namespace, as bare-root-test
# does, and the source as a git checkout, which it clones; exits 77 (a skip)
# without either.
set -euo pipefail
source=$1 work=$2
# shellcheck source=../../scripts/lib/sealed_cache.sh
source "$source/scripts/lib/sealed_cache.sh"
# shellcheck source=../../scripts/lib/user_namespace.sh
source "$source/scripts/lib/user_namespace.sh"

# shellcheck source-path=SCRIPTDIR source=prologue.sh
source "$(dirname "$0")/prologue.sh"
[ "$(id -u)" -eq 0 ] && read_uid_map && ! in_own_user_namespace ||
    skip "only this machine's root, in its own user namespace, can map the bare root's namespace"
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 ||
    skip "the source is no git checkout for bare-root-test to clone"

rm -rf "$work"
planted=$work/planted
mkdir -p "$planted"/{usr/bin,usr/lib,usr/lib64,etc,proc,sys,dev,tmp,run,root}
ln -s usr/bin "$planted/bin"
ln -s usr/lib "$planted/lib"
ln -s usr/lib64 "$planted/lib64"
for program in dash umount; do
    file=$(readlink -f "$(command -v "$program")")
    cp "$file" "$planted/usr/bin/$program"
    # The loader and the libraries, each at the path the program asks for.
    for library in $(ldd "$file" | grep -oE '/[^ ]+'); do
        mkdir -p "$planted/usr$(dirname "${library#/usr}")"
        cp -L "$library" "$planted/usr${library#/usr}"
    done
done
ln -s dash "$planted/usr/bin/sh"
cat >"$planted/usr/bin/who-ran" <<'EOF'
#!/bin/sh
{
    echo "ran as: $0"
    # dash's builtins alone: the root has no other program to do it with.
    for kind in uid gid; do
        while read -r line; do echo "${kind}_map: $line"; done </proc/self/${kind}_map
    done
} >>/planted-ran
exit 1
EOF
chmod 755 "$planted/usr/bin/who-ran"
for command in rmdir env bash; do
    ln -s who-ran "$planted/usr/bin/$command"
done
folder=$work/bare
mkdir -p "$folder"
tar -C "$planted" --numeric-owner --owner=0 --group=0 -cf "$folder/bookworm-apt.tar" .
seal_cached "$folder/bookworm-apt.tar"

status=0
out=$("$source/scripts/bare-root-test" "$folder" 2>&1) || status=$?
[ $status -ne 0 ] || fail "bare-root-test passed in the planted root: $out"
[[ $out != *"making the bare root"* ]] || fail "the planted root was not the one used: $out"
record=$folder/root/planted-ran
[ -f "$record" ] || fail "nothing of the planted root ran (status $status): $out"
echo "--- what the planted root wrote down"
cat "$record"
grep -q '^ran as: ' "$record" || fail "no command recorded itself"
maps=$(grep -E '^(uid|gid)_map: ' "$record") || fail "no map recorded"
while read -r _ inner outer count; do
    [ "$outer" -ne 0 ] || fail "a map of the planted root's maps this machine's root: $inner $outer $count"
done <<<"$maps"
owner=$(stat -c '%u:%g' "$record")
[ "$owner" != 0:0 ] || fail "the planted root wrote as this machine's root"
grep -qE "^uid_map: +0 +${owner%%:*} " "$record" ||
    fail "the record is owned by $owner here, not by the namespace's root"
echo "the planted root ran as root of its namespace alone (its files $owner here); bare-root-test exited $status"
rm -rf "$work"
