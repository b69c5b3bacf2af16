# shellcheck shell=bash
# Sourced by the scripts that keep what they made in the build tree for the
# next run (the guest roots of scripts/vm-test and scripts/vm-test-board,
# scripts/bare-root-test's root): a cached file is used only when its
# content is still what it was made with, as the SHA256 beside it says
# (FILE.sha256, written when FILE was made). A file changed since, or one
# without its seal, is removed, and made anew by the caller.
#
# The seal is a check against accidents only: a file cut short by a full
# disk or a killed run, or damaged since. It lies beside its file, so
# whoever can write the one can write the other, and a file planted with a
# matching seal is kept. So a cached file must be used only where its
# content cannot act as this machine's root (a guest's initramfs, a user
# namespace that maps no root of this machine); where a file must be
# trusted, the reference comes from outside its folder (apt's signed index,
# as scripts/lib/debian_package.sh checks it).
#
#   seal_cached FILE     writes FILE.sha256 for FILE as it is now
#   cached_intact FILE   true when FILE and its seal are there and agree;
#                        otherwise removes both (saying why, on stderr, if
#                        FILE was there) and fails, so that FILE is made anew

seal_cached() {  # FILE
    local sum
    sum=$(sha256sum <"$1") || return 1
    echo "${sum%% *}  ${1##*/}" >"$1.sha256.part" && mv "$1.sha256.part" "$1.sha256"
}

cached_intact() {  # FILE
    local file=$1 sealed="" sum why=""
    if [ ! -f "$file" ]; then
        rm -f "$file.sha256"
        return 1
    fi
    if [ ! -f "$file.sha256" ]; then
        why="it has no seal ($file.sha256)"
    else
        read -r sealed _ <"$file.sha256" || true
        sum=$(sha256sum <"$file")
        [ "$sealed" = "${sum%% *}" ] || why="its SHA256 is not the one in $file.sha256"
    fi
    [ -n "$why" ] || return 0
    echo "cache: $file is made anew: $why" >&2
    rm -rf "$file" "$file.sha256"
    return 1
}
