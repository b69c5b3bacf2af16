#!/usr/bin/env bash
# Does scripts/release make one folder that a user can check, the same bytes each time?
# One check per run, named by its first argument; they share WORK, where
# "make" leaves two releases of one commit for the others:
#
#   release_test.sh CHECK SOURCE_DIR WORK
#
# The commit is the source as it is now (copy_source), committed in a
# repository of the check's own; the signing key is a throwaway one in a
# GNUPGHOME inside WORK, whose gpg-agent is ended on every exit. Exits 77
# (a skip) when a tool that a release needs is not installed.
set -euo pipefail
check=$1 source=$2 work=$3

# shellcheck source-path=SCRIPTDIR source=prologue.sh
source "$(dirname "$0")/prologue.sh"
# A skip of "make" is left in WORK, so that the checks of its release skip
# too, with its reason, rather than fail on a release that was never made.
skipped_make=$work/make-skipped
skip() {
    [ "$check" != make ] || echo "$*" >"$skipped_make"
    echo "skipped: $*"
    exit 77
}
need() {
    command -v "$1" >/dev/null || skip "$1 is not installed ($2)"
}
# Fails unless the two lists are the same; shows both when not.
same_lines() {  # WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'expected:\n%s\nactual:\n%s\n' "$2" "$3" >&2
        fail "$1"
    fi
}

# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/source_copy.sh
source "$source/scripts/lib/source_copy.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/architectures.sh
source "$source/scripts/lib/architectures.sh"

version=$(sed -nE 's/^project\(timeprobe VERSION ([0-9.]+) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $source/CMakeLists.txt"
repo=$work/repo
releaser=$work/gnupg      # the maintainer's key ring
user=$work/user-gnupg     # a user's, who has only the public key
first=$work/first/publish
second=$work/second/publish
expected_files=$(printf '%s\n' "timeprobe-$version-win64.zip" "timeprobe-$version.tar.gz" \
    "timeprobe_${version}_amd64.deb" "timeprobe_${version}_arm64.deb" \
    "timeprobe_${version}_armhf.deb" | LC_ALL=C sort)

# What every release needs; a machine without one of them cannot make one.
need_release_tools() {
    need git "Debian's git"
    need gpg "Debian's gpg"
    need gpgconf "Debian's gpgconf"
    need dpkg-deb "Debian's dpkg"
    need dpkg-shlibdeps "Debian's dpkg-dev"
    need zip "Debian's zip"
    need x86_64-w64-mingw32-g++-posix "Debian's g++-mingw-w64-x86-64-posix"
    local arch
    for arch in $(cross_architectures); do
        architecture "$arch"
        need "$arch_triplet-g++" "Debian's g++-$arch_triplet"
    done
}

# A GNUPGHOME of the check's own; its agent, which gpg starts, ends with
# the check. The agent's socket lies in the folder (no /run/user here), and
# a socket's path has room for 107 bytes.
gnupg_homes=()
end_agents() {
    local home
    for home in ${gnupg_homes[@]+"${gnupg_homes[@]}"}; do
        [ ! -d "$home" ] || GNUPGHOME=$home gpgconf --kill all 2>/dev/null || true
    done
}
on_exit end_agents
new_gnupg_home() {  # FOLDER
    local socket=$1/S.gpg-agent.browser
    [ ${#socket} -le 107 ] ||
        skip "the path of $1 is too long for gpg-agent's sockets in it (${#socket} bytes of 107)"
    rm -rf "$1"
    mkdir -p "$1"
    chmod 700 "$1"
    gnupg_homes+=("$1")
}

# The commit: the source's files in a repository of their own, committed
# at a fixed time by a fixed name.
commit_source() {  # FOLDER
    copy_source "$source" "$1"
    (cd "$1" && git init -q && git add -A &&
        GIT_AUTHOR_DATE=2027-01-01T00:00:00Z GIT_COMMITTER_DATE=2027-01-01T00:00:00Z \
            git -c user.name="release test" -c user.email=release-test@example.org \
            commit -q -m "the release's commit") || fail "cannot commit the source in $1"
}

case $check in
make | refusals) ;;
*)
    [ ! -e "$skipped_make" ] || skip "no release was made: $(cat "$skipped_make")"
    ;;
esac

case $check in
make)
    rm -rf "$work"
    mkdir -p "$work"
    need_release_tools
    new_gnupg_home "$releaser"
    export GNUPGHOME=$releaser
    gpg --batch --quiet --pinentry-mode loopback --passphrase '' \
        --quick-gen-key "timeprobe release test <release-test@example.org>" ed25519 sign never ||
        fail "gpg could not make the throwaway key"
    fingerprint=$(gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "fpr" { print $10; exit }')
    gpg --batch --armor --export "$fingerprint" >"$work/release-key.asc"
    commit_source "$repo"
    (cd "$repo" && TIMEPROBE_RELEASE_BUILD=$work/build scripts/release --key "$fingerprint") ||
        fail "scripts/release failed"
    mkdir -p "$work/first"
    mv "$work/build/publish" "$first"
    # The second release: another clone and another build folder, each
    # with a path of another length, under another umask; every package is
    # built again there.
    clone=$work/a-clone-in-a-folder-of-another-length
    git clone -q "$repo" "$clone"
    (umask 077 && cd "$clone" &&
        TIMEPROBE_RELEASE_BUILD=$work/a-build-folder-of-another-length scripts/release \
            --key "$fingerprint") || fail "scripts/release failed a second time"
    mkdir -p "$work/second"
    mv "$work/a-build-folder-of-another-length/publish" "$second"
    rm -rf "$work/build" "$work/a-build-folder-of-another-length" "$clone"
    ;;

files)
    # Each file once, under its own name, in one folder with one list of
    # checksums and its signature.
    need gpg "Debian's gpg"
    same_lines "the release holds other files" \
        "$(printf '%s\n' "$expected_files" SHA256SUMS SHA256SUMS.asc | LC_ALL=C sort)" \
        "$(cd "$first" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)"
    listed=$(sed 's/^[^ ]*  //' "$first/SHA256SUMS")
    same_lines "SHA256SUMS names other files, or one twice" "$expected_files" "$listed"
    ! grep -vE '^[0-9a-f]{64}  [^ /]+$' "$first/SHA256SUMS" ||
        fail "SHA256SUMS has a line (above) that is not a checksum and a file's name"
    out=$(cd "$first" && sha256sum --strict -c SHA256SUMS 2>&1) ||
        fail "sha256sum -c SHA256SUMS: $out"
    [ "$(head -n 1 "$first/SHA256SUMS.asc")" = "-----BEGIN PGP SIGNATURE-----" ] ||
        fail "SHA256SUMS.asc is no armoured signature"

    # As a user checks it: with the public key alone, in a key ring of
    # their own. A list changed after signing fails.
    new_gnupg_home "$user"
    export GNUPGHOME=$user
    gpg --batch --quiet --import "$work/release-key.asc" 2>/dev/null ||
        fail "gpg could not import the public key"
    out=$(cd "$first" && gpg --batch --verify SHA256SUMS.asc SHA256SUMS 2>&1) ||
        fail "gpg --verify SHA256SUMS.asc SHA256SUMS: $out"
    [[ $out == *'Good signature from "timeprobe release test <release-test@example.org>"'* ]] ||
        fail "gpg --verify said: $out"
    changed=$work/changed
    rm -rf "$changed"
    mkdir -p "$changed"
    cp "$first/SHA256SUMS.asc" "$changed/"
    # The first checksum's first digit, another.
    awk 'NR == 1 { $0 = (substr($0, 1, 1) == "0" ? "1" : "0") substr($0, 2) } { print }' \
        "$first/SHA256SUMS" >"$changed/SHA256SUMS"
    ! cmp -s "$changed/SHA256SUMS" "$first/SHA256SUMS" || fail "the changed list is not changed"
    status=0
    out=$(cd "$changed" && gpg --batch --verify SHA256SUMS.asc SHA256SUMS 2>&1) || status=$?
    if [ $status -eq 0 ] || [[ $out != *"BAD signature"* ]]; then
        fail "a SHA256SUMS changed after signing verified ($status): $out"
    fi

    # The tarball: the commit's files, under one folder named for the
    # version, and no history.
    same_lines "the tarball holds other files than the commit" \
        "$(git -C "$repo" ls-tree -r --name-only HEAD | sed "s|^|timeprobe-$version/|" | LC_ALL=C sort)" \
        "$(tar -tzf "$first/timeprobe-$version.tar.gz" | grep -v '/$' | LC_ALL=C sort)"
    ;;

reproducible)
    # The same commit, the same bytes: every file but the signature, which
    # carries its own time; that one verifies too.
    need gpg "Debian's gpg"
    same_lines "the second release holds other files" "$(find "$first" -mindepth 1 -printf '%P\n' | sort)" \
        "$(find "$second" -mindepth 1 -printf '%P\n' | sort)"
    while read -r file; do
        cmp "$first/$file" "$second/$file" || fail "$file differs between two releases of one commit"
    done <<<"$(printf '%s\n' "$expected_files" SHA256SUMS)"
    export GNUPGHOME=$releaser
    gnupg_homes+=("$releaser")
    out=$(cd "$second" && gpg --batch --verify SHA256SUMS.asc SHA256SUMS 2>&1) ||
        fail "the second release's signature: $out"
    ;;

readme-install)
    # The tarball, unpacked as a user unpacks it, builds and installs by the
    # README's Install block: the package check of that block, run on it.
    unpacked=$work/readme-install
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    tar -C "$unpacked" --no-same-owner -xzf "$first/timeprobe-$version.tar.gz"
    "$source/tests/package/package_test.sh" readme-install "$unpacked/timeprobe-$version" \
        "$unpacked/check"
    rm -rf "$unpacked"
    ;;

refusals)
    # What scripts/release refuses before it builds anything: a table of
    # name, how the checkout is made, the arguments, the exit status and
    # what it says.
    need_release_tools
    refusals=$work-refusals
    rm -rf "$refusals"
    mkdir -p "$refusals"
    new_gnupg_home "$refusals/gnupg"
    export GNUPGHOME=$refusals/gnupg
    commit_source "$refusals/repo"
    cases=(
        "an edit not committed|edited||1|the tracked files differ from commit"
        "not a git checkout|no-git||1|is not a git checkout: a release is made of a commit"
        "a key gpg lacks|committed|--key 0123456789ABCDEF0123456789ABCDEF01234567|1|gpg has no secret key 0123456789ABCDEF0123456789ABCDEF01234567"
        "--key without a key|committed|--key|2|usage: scripts/release [--key KEY]"
        "an unknown option|committed|--sign|2|usage: scripts/release [--key KEY]"
    )
    for entry in "${cases[@]}"; do
        IFS='|' read -r name how arguments status said <<<"$entry"
        checkout=$refusals/repo
        case $how in
        edited) checkout=$refusals/edited
            rm -rf "$checkout"
            git clone -q "$refusals/repo" "$checkout"
            echo "# an edit" >>"$checkout/README.md" ;;
        no-git) checkout=$refusals/no-git
            rm -rf "$checkout"
            copy_source "$refusals/repo" "$checkout" ;;
        esac
        build=$refusals/build-${name// /-}
        read -ra args <<<"$arguments"
        actual=0
        out=$(cd "$checkout" && TIMEPROBE_RELEASE_BUILD=$build scripts/release ${args[@]+"${args[@]}"} 2>&1) ||
            actual=$?
        [ $actual -eq "$status" ] || fail "case \"$name\": exited $actual: $out"
        [[ $out == *"$said"* ]] || fail "case \"$name\": said: $out"
        if [ -e "$build/publish" ] || [ -e "$build/package" ]; then
            fail "case \"$name\": began a release in $build"
        fi
    done
    rm -rf "$refusals"
    ;;

*)
    fail "no check named $check"
    ;;
esac
