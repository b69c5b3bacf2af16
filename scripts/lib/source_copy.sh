# shellcheck shell=bash
# Sourced by what builds from a copy of the source (scripts/test's nobody
# stage, tests/package/package_test.sh):
#
#   copy_source SOURCE DESTINATION
#
# A copy of the source as a user gets it: no build folders, no history. In
# a git checkout, its tracked files as they are now (an edit not yet
# committed too); elsewhere every file but the build trees, whatever their
# names (a folder that holds a CMakeCache.txt, as dh's obj-x86_64-linux-gnu
# or `cmake -B obj`). A build tree inside the source, copied too, would grow
# into itself when the copy is made inside it.
copy_source() {
    local source=$1 real
    real=$(cd "$source" && pwd -P)
    mkdir -p "$2"
    if command -v git >/dev/null &&
        [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$real" ]; then
        # A file deleted but not yet committed is still in the index: left out.
        git -C "$source" ls-files -z --cached |
            (cd "$source" && while IFS= read -r -d '' file; do
                [ ! -e "$file" ] && [ ! -L "$file" ] || printf '%s\0' "$file"
            done) |
            tar -C "$source" --null --no-recursion -T - -c | tar -C "$2" -x
    else
        # Each name as it is, not a pattern.
        local excluded=(--anchored --no-wildcards --exclude=./.git)
        local cache
        while IFS= read -r -d '' cache; do
            excluded+=(--exclude="${cache%/CMakeCache.txt}")
        done < <(cd "$source" && find . -name .git -prune -o -name CMakeCache.txt -print0)
        tar -C "$source" "${excluded[@]}" -c . | tar -C "$2" -x
    fi
}
