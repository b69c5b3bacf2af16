# shellcheck shell=bash
# Sourced by the scripts that take a program from Debian's archive without
# installing it (scripts/get-chronyd, get-qemu-user, get-systemd-analyze, the
# kernels of scripts/vm-test and vm-test-board, the latter's root): a package
# fetched into the build tree and trusted only as far as apt's own index
# vouches for it, never by its name.
#
#   debian_package_fetch DIR PACKAGE[:ARCH][=VERSION]
#       makes DIR/NAME_VERSION_ARCH.deb (apt's name for it) the package that
#       apt's index lists (VERSION by default apt's candidate): a cached file
#       whose SHA256 is not the index's is fetched again, a download whose
#       SHA256 is not the index's is refused. The package's other versions leave DIR. Sets
#       $debian_package to the file's path.
#   debian_package_unpack DIR TARGET PACKAGE[:ARCH][=VERSION]... [-- MEMBER...]
#       debian_package_fetch of each PACKAGE, then their files (or only the
#       MEMBERs, as the archives name them: ./usr/bin/x, wildcards allowed)
#       unpacked anew into one tree, whose top-level folders replace
#       TARGET's own of those names whole; TARGET's other files stay as they
#       are. Sets $debian_packages to the packages' paths.
#
# The index is apt's list of the archive's packages, which apt-get update
# checked against the archive's signature; apt-get download --print-uris
# reads a package's file name and SHA256 from it. A file unpacked earlier is no
# better than any other file in the build tree, so a script runs only what
# it has just unpacked from a package it has just checked: it calls
# debian_package_unpack every time, not only when TARGET is missing. Both
# fail, with a message naming the calling script, when apt knows no such
# package (after one apt-get update) or the archive's file does not match
# (status 1), and when the archive cannot be reached to fetch a file that is
# not in DIR (status 2, with apt's own words: offline, updating the lists
# would not help).
#
# apt-get update takes the lists' lock at once or fails, whatever
# DPkg::Lock::Timeout says (apt 2.6), so a lock that another apt run holds
# (a second test run beside this one, the machine's own apt-daily) is
# waited for here, for up to as long as apt waits for dpkg's lock.

# shellcheck source-path=SCRIPTDIR source=script.sh
source "$(dirname "${BASH_SOURCE[0]}")/script.sh"

debian_package=""
debian_packages=()

debian_package_lock_seconds=300

debian_package_update_lists() {
    echo "${0##*/}: updating the package lists once and trying again"
    local out status waited=0
    while :; do
        status=0
        out=$(as_root apt-get update -q -o DPkg::Lock::Timeout="$debian_package_lock_seconds" 2>&1) ||
            status=$?
        [ $status -ne 0 ] && [[ $out == *"Unable to lock directory"* ]] &&
            [ $waited -lt $debian_package_lock_seconds ] || break
        [ $waited -gt 0 ] || echo "${0##*/}: waiting for apt's lock on its lists"
        sleep 1
        waited=$((waited + 1))
    done
    printf '%s\n' "$out"
    return $status
}

debian_package_fetch() {  # DIR PACKAGE[:ARCH][=VERSION]
    local dir=$1 wanted=$2 updated="" listing
    debian_package=""
    while :; do
        # apt's index, in one line: 'URI' FILE SIZE SHA256:HASH. Asked in an
        # empty folder, where the download goes too: apt-get download lists
        # nothing for a file of that name in the folder it runs in.
        local file="" sha256="" download
        download=$(mktemp -d -p "$dir") || return 1
        if listing=$(cd "$download" && apt-get download --print-uris -q "$wanted" 2>/dev/null); then
            read -r _ file _ sha256 <<<"$listing" || true
        fi
        if [[ ! $file =~ ^[A-Za-z0-9][A-Za-z0-9.+~%_-]*\.deb$ ]] ||
            [[ ! $sha256 =~ ^SHA256:[0-9a-f]{64}$ ]]; then
            rm -rf "$download"
            [ -z "$updated" ] || {
                echo "${0##*/}: apt's index lists no $wanted with a SHA256" >&2
                return 1
            }
            debian_package_update_lists || return 1
            updated=yes
            continue
        fi
        sha256=${sha256#SHA256:}
        # The package's other versions go: NAME_VERSION_ARCH.deb.
        find "$dir" -maxdepth 1 -name "${file%%_*}_*_${file##*_}" ! -name "$file" -delete
        if [ -f "$dir/$file" ] && [ "$(sha256sum <"$dir/$file" | cut -d' ' -f1)" = "$sha256" ]; then
            rm -rf "$download"
            debian_package=$dir/$file
            return 0
        fi
        rm -f "$dir/$file"
        # As root apt-get would hand the download to its _apt user, who
        # cannot write here; the file is fetched by us either way.
        local options=()
        ! is_root || options=(-o APT::Sandbox::User=root)
        local said status=0
        said=$(cd "$download" && apt-get download -q "${options[@]}" "$wanted" 2>&1) || status=$?
        if [ $status -eq 0 ]; then
            if [ -f "$download/$file" ] &&
                [ "$(sha256sum <"$download/$file" | cut -d' ' -f1)" = "$sha256" ]; then
                mv "$download/$file" "$dir/$file"
                rm -rf "$download"
                debian_package=$dir/$file
                return 0
            fi
            rm -rf "$download"
            echo "${0##*/}: the archive's $file is not the file that apt's index lists (SHA256 $sha256); refused" >&2
            return 1
        fi
        rm -rf "$download"
        # A stale index names a version that the archive no longer holds
        # (404); any other failure to fetch is the archive out of reach.
        if [[ $said == *"Failed to fetch"* ]] && [[ $said != *" 404 "* ]]; then
            echo "${0##*/}: Debian's archive cannot be reached to fetch $file:" \
                "$(grep -m 1 '^E: ' <<<"$said")" >&2
            return 2
        fi
        [ -z "$updated" ] || { echo "${0##*/}: apt-get download $wanted failed: $said" >&2; return 1; }
        debian_package_update_lists || return 1
        updated=yes
    done
}

debian_package_unpack() {  # DIR TARGET PACKAGE... [-- MEMBER...]
    local dir=$1 target=$2
    shift 2
    debian_packages=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        debian_package_fetch "$dir" "$1" || return 1
        debian_packages+=("$debian_package")
        shift
    done
    [ $# -eq 0 ] || shift
    mkdir -p "$target" || return 1
    local fresh deb
    fresh=$(mktemp -d -p "$target" .unpack.XXXXXX) || return 1
    for deb in "${debian_packages[@]}"; do
        if ! dpkg-deb --fsys-tarfile "$deb" |
            tar -C "$fresh" -x --no-same-owner --no-same-permissions --wildcards "$@"; then
            rm -rf "$fresh"
            echo "${0##*/}: could not unpack $deb" >&2
            return 1
        fi
    done
    local entry
    for entry in "$fresh"/* "$fresh"/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        rm -rf "${target:?}/${entry##*/}"
        mv "$entry" "$target/"
    done
    rm -rf "$fresh"
}
