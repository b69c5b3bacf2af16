#!/usr/bin/env bash
# The installed form of timeprobe, checked as a user and a Debian tool see
# it. One check per run, named by its first argument; they share WORK, where
# "build" leaves the .deb for the others:
#
#   package_test.sh CHECK SOURCE_DIR WORK [BUILD_DIR RESPONDER]
#
# Exits 77 (a skip) when a tool it needs is not installed.
set -euo pipefail
check=$1 source=$2 work=$3
build=${4:-} responder=${5:-}
package_build=$work/package
deb_root=$work/root

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
need() {
    command -v "$1" >/dev/null || { echo "skipped: $1 is not installed ($2)"; exit 77; }
}
the_deb() {
    local debs=("$package_build"/packages/timeprobe_*_amd64.deb)
    [ -e "${debs[0]}" ] || fail "no .deb in $package_build/packages: run the package build first"
    echo "${debs[0]}"
}
# Fails unless the two lists of files are the same; shows both when not.
same_files() {  # WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'expected:\n%s\nactual:\n%s\n' "$2" "$3" >&2
        fail "$1"
    fi
}

version=$(sed -nE 's/^project\(timeprobe VERSION ([0-9.]+) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $source/CMakeLists.txt"

case $check in
build)
    need dpkg-deb "Debian's dpkg"
    need dpkg-shlibdeps "Debian's dpkg-dev"
    rm -rf "$work"
    mkdir -p "$work"
    TIMEPROBE_PACKAGE_BUILD=$package_build "$source/scripts/package"
    [ "$(basename "$(the_deb)")" = "timeprobe_${version}_amd64.deb" ] ||
        fail "the package is named $(basename "$(the_deb)")"
    ;;

install)
    # From the tree the tests are built in, which holds the responder, the
    # tests and the benchmarks too, and from the program-only tree.
    expected=$(printf '%s\n' bin/timeprobe lib/systemd/system/timeprobe@.service \
        share/doc/timeprobe/LICENSE share/doc/timeprobe/README.md share/man/man1/timeprobe.1)
    for tree in "$build" "$package_build"; do
        stage=$work/stage
        rm -rf "$stage"
        cmake --install "$tree" --prefix "$stage" >/dev/null
        same_files "cmake --install $tree installs other files" "$expected" \
            "$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)"
        cmp "$stage/share/man/man1/timeprobe.1" "$source/doc/timeprobe.1" ||
            fail "the installed man page is not doc/timeprobe.1"
        rm -rf "$work/destdir"
        DESTDIR=$work/destdir cmake --install "$tree" --prefix /opt/tp >/dev/null
        [ -x "$work/destdir/opt/tp/bin/timeprobe" ] || fail "DESTDIR and the prefix not honoured"
    done
    ;;

bad-prefix)
    # Root may write anywhere, so the prefix is made unusable for everyone:
    # one lies under a plain file, the other is a read-only bind mount in a
    # mount namespace of the check's own.
    touch "$work/a-file"
    status=0
    out=$(cmake --install "$build" --prefix "$work/a-file/prefix" 2>&1) || status=$?
    [ $status -ne 0 ] || fail "an install under a plain file succeeded: $out"
    [[ $out == *"CMake Error"* ]] || fail "an install under a plain file said: $out"

    mkdir -p "$work/read-only"
    status=0
    out=$(unshare -rm sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" &&
        exec cmake --install "$2" --prefix "$1"' sh "$work/read-only" "$build" 2>&1) || status=$?
    [ $status -ne 0 ] || fail "an install into a read-only prefix succeeded: $out"
    [[ $out == *"CMake Error"* ]] || fail "an install into a read-only prefix said: $out"
    [ -z "$(ls -A "$work/read-only")" ] || fail "the read-only prefix was written to"
    ;;

no-dpkg)
    # On a PATH without Debian's packaging tools, scripts/package says what
    # to install before it builds anything.
    bare=$work/bare-path
    rm -rf "$bare"
    mkdir -p "$bare"
    ln -s "$(command -v dirname)" "$bare/dirname"
    status=0
    out=$(PATH=$bare TIMEPROBE_PACKAGE_BUILD=$work/no-dpkg "$BASH" "$source/scripts/package" 2>&1) ||
        status=$?
    [ $status -eq 1 ] || fail "without dpkg-deb scripts/package exited $status: $out"
    [[ $out == *"dpkg-deb is missing; install Debian's dpkg and dpkg-dev"* ]] ||
        fail "without dpkg-deb scripts/package said: $out"
    [ ! -e "$work/no-dpkg" ] || fail "without dpkg-deb scripts/package began a build"
    ;;

contents)
    need dpkg-deb "Debian's dpkg"
    deb=$(the_deb)
    same_files "the .deb holds other files" "$(printf '%s\n' ./lib/systemd/system/timeprobe@.service \
        ./usr/bin/timeprobe ./usr/share/doc/timeprobe/README.md.gz \
        ./usr/share/doc/timeprobe/changelog.gz ./usr/share/doc/timeprobe/copyright \
        ./usr/share/man/man1/timeprobe.1.gz)" \
        "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
    # The unit is shipped, never enabled: no link into a .wants/ folder, nothing under /etc.
    if dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -E '\.wants/|\.requires/|^\./etc/'; then
        fail "the .deb enables the unit (above)"
    fi
    dpkg-deb -c "$deb" | awk '$2 != "root/root" { exit 1 }' || fail "files not owned by root"

    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = timeprobe ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
    [ "$(field Section)" = net ] || fail "Section: $(field Section)"
    # Read from the binary: libc and libcap, each with a lowest version, and
    # nothing of the C++ runtime, which is linked in.
    depends=$(field Depends)
    [[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\),\ libcap2\ \(\>=\ [0-9:.]+\)$ ]] ||
        fail "Depends: $depends"
    [ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"

    # No maintainer script: nothing may grant the clock, or enable or start
    # the unit, at install time.
    control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sort)
    same_files "the control archive holds other files" "$(printf '%s\n' ./control ./md5sums)" \
        "$control"

    # gzip -9n: maximum compression, and no file name or time stamp, so
    # that the same sources give the same bytes.
    extract=$work/contents
    rm -rf "$extract"
    dpkg-deb -x "$deb" "$extract"
    for gz in "$extract"/usr/share/man/man1/timeprobe.1.gz "$extract"/usr/share/doc/timeprobe/*.gz; do
        header=$(od -An -tx1 -N10 "$gz" | tr -d ' \n')
        # ID 1f8b, deflate 08, no flags 00, time 00000000, extra flags 02 (-9).
        [[ $header == 1f8b08000000000002* ]] || fail "$gz is not gzip -9n: $header"
    done
    cmp <(gzip -dc "$extract/usr/share/man/man1/timeprobe.1.gz") "$source/doc/timeprobe.1" ||
        fail "the packaged man page is not doc/timeprobe.1"
    ;;

runs)
    need dpkg-deb "Debian's dpkg"
    rm -rf "$deb_root"
    dpkg -x "$(the_deb)" "$deb_root"
    timeprobe=$deb_root/usr/bin/timeprobe
    status=0
    out=$("$timeprobe") || status=$?
    [ $status -eq 2 ] || fail "without a host it exited $status"
    [[ $out == "timeprobe host [/s]"* ]] || fail "without a host it printed: $out"
    if ! unshare -rmn true 2>/dev/null; then
        echo "skipped: the query (the usage text was right): the kernel refuses this user" \
            "a private network namespace"
        exit 77
    fi
    status=0
    out=$(unshare -rmn "$source/scripts/in_private_network.sh" "$responder" -- \
        "$timeprobe" 127.0.0.1) || status=$?
    [ $status -eq 0 ] || fail "a query of the loopback responder exited $status: $out"
    [[ $out == "Time was successfully retrieved from NTP server"* ]] ||
        fail "a query of the loopback responder printed: $out"
    ;;

zip)
    # Made only where the Windows build can be: its toolchain file in the
    # source, its cross compiler installed.
    [ -e "$source/cmake/mingw-w64-x86_64.cmake" ] ||
        { echo "skipped: this source has no Windows build"; exit 77; }
    need x86_64-w64-mingw32-g++-posix "Debian's g++-mingw-w64-x86-64-posix"
    zip=$package_build-win64/packages/timeprobe-$version-win64.zip
    [ -e "$zip" ] || fail "scripts/package made no $zip"
    same_files "the zip holds other files" "$(printf "timeprobe-$version-win64/%s\n" LICENSE.txt \
        README.txt timeprobe.exe)" "$(cmake -E tar tf "$zip" | grep -v '/$' | sort)"
    unzipped=$work/unzipped
    rm -rf "$unzipped"
    mkdir -p "$unzipped"
    (cd "$unzipped" && cmake -E tar xf "$zip")
    folder=$unzipped/timeprobe-$version-win64
    # Notepad before Windows 10 version 1809 shows a file with LF line ends as
    # one long line.
    for text in README.txt LICENSE.txt; do
        # Every line ends with CR LF, the last one too, and no CR stands alone.
        [ -s "$folder/$text" ] || fail "the zip's $text is empty"
        [ "$(tail -c 2 "$folder/$text" | od -An -c | tr -d ' ')" = '\r\n' ] ||
            fail "the zip's $text does not end with CR LF"
        ! grep -qv $'\r$' "$folder/$text" || fail "a line of the zip's $text ends without CR"
        [ "$(tr -cd '\r' <"$folder/$text" | wc -c)" -eq "$(wc -l <"$folder/$text")" ] ||
            fail "the zip's $text has a CR that ends no line"
    done
    tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$source/LICENSE" ||
        fail "the zip's LICENSE.txt is not LICENSE"
    [ "$(head -n 1 "$folder/README.txt")" = $'timeprobe '"$version"$' for 64-bit Windows\r' ] ||
        fail "the zip's README.txt does not start by naming version $version"
    for told in 'timeprobe.exe pool.ntp.org' '.\timeprobe.exe pool.ntp.org' 'Run as administrator' \
        'Error:1314' 'net stop w32time' 'w32tm /resync' 10060 11001; do
        grep -qF -- "$told" "$folder/README.txt" || fail "the zip's README.txt does not say $told"
    done
    ;;

lintian)
    need lintian "Debian's lintian"
    # Errors fail, and so does any other tag: the package, its unit
    # included, is meant to draw none.
    status=0
    out=$(lintian --info --display-info --fail-on error "$(the_deb)" 2>&1) || status=$?
    echo "$out"
    [ $status -eq 0 ] || fail "lintian reports errors"
    if grep -E '^[EWIPX]: ' <<<"$out" >/dev/null; then
        fail "lintian tags the package (above)"
    fi
    ;;

*)
    fail "no check named $check"
    ;;
esac
