#!/usr/bin/env bash
# Does the installed and packaged timeprobe hold up as a user and Debian's tools see it?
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
the_deb() {  # [ARCH], amd64 by default: in the tree of that name
    local arch=${1:-amd64} tree=$package_build
    [ "$arch" = amd64 ] || tree+=-$arch
    local debs=("$tree"/packages/timeprobe_*_"$arch".deb)
    [ -e "${debs[0]}" ] || fail "no .deb in $tree/packages: run the package build first"
    echo "${debs[0]}"
}
# The architectures that scripts/package makes a .deb for here: amd64, and
# each board whose cross compiler is installed, with the machine its ELF
# header names.
deb_arches() {
    echo "amd64 Advanced Micro Devices X86-64"
    ! command -v aarch64-linux-gnu-g++ >/dev/null || echo "arm64 AArch64"
    ! command -v arm-linux-gnueabihf-g++ >/dev/null || echo "armhf ARM"
}
# Fails unless the two lists of files are the same; shows both when not.
same_files() {  # WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'expected:\n%s\nactual:\n%s\n' "$2" "$3" >&2
        fail "$1"
    fi
}

# shellcheck source=../../scripts/lib/source_copy.sh
source "$source/scripts/lib/source_copy.sh"
# shellcheck source=../../scripts/lib/temporary_folder.sh
source "$source/scripts/lib/temporary_folder.sh"
# A folder of links to every command on PATH but the ones named, for a PATH
# that lacks just those.
path_without() {  # FOLDER TOOL...
    local folder=$1 dir command
    shift
    rm -rf "$folder"
    mkdir -p "$folder"
    local IFS=:
    for dir in $PATH; do
        for command in "$dir"/*; do
            [ -x "$command" ] && [ ! -e "$folder/${command##*/}" ] || continue
            ln -s "$command" "$folder/${command##*/}"
        done
    done
    unset IFS
    for command in "$@"; do
        rm -f "$folder/$command"
    done
}
# lintian leaves its index files (mldbm-elf-*) behind in TMPDIR: here that
# is a folder of this run's own in WORK (which checks running side by side
# share), removed after.
lintian_in_work() {  # ARGUMENTS...
    local temporary status=0
    mkdir -p "$work"
    temporary=$(mktemp -d -p "$work" lintian-tmp.XXXXXX)
    TMPDIR=$temporary lintian "$@" || status=$?
    rm -rf "$temporary"
    return $status
}

version=$(sed -nE 's/^project\(timeprobe VERSION ([0-9.]+) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $source/CMakeLists.txt"

case $check in
build)
    need dpkg-deb "Debian's dpkg"
    need dpkg-shlibdeps "Debian's dpkg-dev"
    rm -rf "$work"
    mkdir -p "$work"
    # With Debian's flags in the environment, as dh exports them around a
    # packaging's own build: the .debs take their architecture's from
    # dpkg-buildflags, and the cross trees none of this machine's (MinGW's
    # linker knows no -z relro). The other checks run it without them.
    eval "$(cd "$source" && dpkg-buildflags --export=sh)"
    TIMEPROBE_PACKAGE_BUILD=$package_build "$source/scripts/package"
    [ "$(basename "$(the_deb)")" = "timeprobe_${version}_amd64.deb" ] ||
        fail "the package is named $(basename "$(the_deb)")"
    ;;

install)
    # From the tree the tests are built in, which holds the responder, the
    # tests and the benchmarks too, from the program-only tree, and from one
    # whose unit folder is /lib/systemd/system, as docs/packaging.md advises
    # a packager. Every install is staged in DESTDIR: a unit folder that is
    # absolute lies outside the prefix, and run as root an install without
    # DESTDIR would write the machine's own.
    advised=$work/advised-unit-folder
    cmake -S "$source" --preset program -B "$advised" --no-warn-unused-cli \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DTIMEPROBE_SYSTEMD_UNIT_DIR=/lib/systemd/system >/dev/null
    cmake --build "$advised" --target timeprobe >/dev/null
    machine_unit=/lib/systemd/system/timeprobe@.service
    machine_unit_before=$(stat -c '%i %s %Y %Z' -- "$machine_unit" 2>/dev/null || echo none)
    # What the tree's cache chose: the unit's folder, and whether LICENSE
    # goes beside the README (a packager's tree may leave it to
    # debian/copyright).
    cached() {  # TREE NAME
        sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
    }
    for tree in "$build" "$package_build" "$advised"; do
        unit_folder=$(cached "$tree" TIMEPROBE_SYSTEMD_UNIT_DIR)
        [[ $unit_folder == /* ]] || unit_folder=/opt/tp/$unit_folder
        licence=(opt/tp/share/doc/timeprobe/LICENSE)
        [ "$(cached "$tree" TIMEPROBE_INSTALL_LICENSE)" != OFF ] || licence=()
        expected=$(printf '%s\n' opt/tp/bin/timeprobe "${unit_folder#/}/timeprobe@.service" \
            ${licence[@]+"${licence[@]}"} opt/tp/share/doc/timeprobe/README.md opt/tp/share/man/man1/timeprobe.1 | sort)
        stage=$work/stage
        rm -rf "$stage"
        DESTDIR=$stage cmake --install "$tree" --prefix /opt/tp >/dev/null
        same_files "cmake --install $tree installs other files" "$expected" \
            "$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)"
        cmp "$stage/opt/tp/share/man/man1/timeprobe.1" "$source/doc/timeprobe.1" ||
            fail "the installed man page is not doc/timeprobe.1"
    done
    [ "$(stat -c '%i %s %Y %Z' -- "$machine_unit" 2>/dev/null || echo none)" = \
        "$machine_unit_before" ] || fail "an install wrote the machine's own $machine_unit"
    rm -rf "$stage" "$advised"
    ;;

bad-prefix)
    # Root may write anywhere, so the folder installed into is made unusable
    # for everyone: one lies under a plain file, the other is a read-only
    # bind mount in a mount namespace of the check's own. Each is the
    # install's DESTDIR, so that a unit folder outside the prefix (an
    # absolute one) lies in it too.
    touch "$work/a-file"
    status=0
    out=$(DESTDIR=$work/a-file/destdir cmake --install "$build" --prefix /usr/local 2>&1) ||
        status=$?
    [ $status -ne 0 ] || fail "an install under a plain file succeeded: $out"
    [[ $out == *"CMake Error"* ]] || fail "an install under a plain file said: $out"

    # The kernel may refuse this user the mount namespace (a build daemon's
    # chroot): then the plain file alone was checked, and the check says so.
    unshare -rm true 2>/dev/null || {
        echo "skipped: a read-only DESTDIR (the install under a plain file failed, as it" \
            "must): the kernel refuses this user a mount namespace"
        exit 77
    }
    mkdir -p "$work/read-only"
    status=0
    out=$(unshare -rm sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" &&
        exec env DESTDIR="$1" cmake --install "$2" --prefix /usr/local' sh "$work/read-only" "$build" \
        2>&1) || status=$?
    [ $status -ne 0 ] || fail "an install into a read-only DESTDIR succeeded: $out"
    [[ $out == *"CMake Error"* ]] || fail "an install into a read-only DESTDIR said: $out"
    [ -z "$(ls -A "$work/read-only")" ] || fail "the read-only DESTDIR was written to"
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

readme-install)
    # The README's Install block, taken from the README and run as written
    # (without sudo), in a copy of the source, into DESTDIR. A make that
    # fails comes first on PATH, so a block that falls back on CMake's
    # Makefiles generator fails; neither CMake's generator nor its build
    # type may come from the environment. The test packages are hidden from
    # CMake, as in a program-only build, by the new build folder's cache.
    need readelf "Debian's binutils"
    # shellcheck source=../../scripts/lib/readme.sh
    source "$source/scripts/lib/readme.sh"
    block=$(readme_install_block "$source/README.md")
    [ -n "$block" ] || fail "README.md has no sh block under ## Install"
    [[ $block == *"cmake --install"* ]] || fail "the README's Install block installs nothing: $block"
    copy=$work/readme-install
    rm -rf "$copy"
    copy_source "$source" "$copy/source"
    mkdir -p "$copy/no-make" "$copy/source/build" "$copy/destdir"
    for make in make gmake; do
        printf '#!/bin/sh\necho "%s: the Install block must not need make" >&2\nexit 1\n' "$make" \
            >"$copy/no-make/$make"
        chmod +x "$copy/no-make/$make"
    done
    printf '%s\n' CMAKE_DISABLE_FIND_PACKAGE_GTest:BOOL=ON \
        CMAKE_DISABLE_FIND_PACKAGE_benchmark:BOOL=ON >"$copy/source/build/CMakeCache.txt"
    status=0
    out=$(cd "$copy/source" && env -u CMAKE_GENERATOR -u CMAKE_BUILD_TYPE \
        PATH="$copy/no-make:$PATH" DESTDIR="$copy/destdir" \
        sh -ec "$(sed -E 's/^sudo +//' <<<"$block")" 2>&1) || status=$?
    [ $status -eq 0 ] || fail "the README's Install block failed ($status): $out"
    # A program-only build builds the program and nothing else.
    [ ! -e "$copy/source/build/tools/ntp_responder" ] ||
        fail "the README's Install block built the test responder too"

    stage=$copy/destdir/usr/local
    same_files "the README's Install block installs other files" "$(printf '%s\n' \
        usr/local/bin/timeprobe usr/local/lib/systemd/system/timeprobe@.service \
        usr/local/share/doc/timeprobe/LICENSE usr/local/share/doc/timeprobe/README.md \
        usr/local/share/man/man1/timeprobe.1)" \
        "$(cd "$copy/destdir" && find . -type f -o -type l | sed 's|^\./||' | sort)"
    sections=$(readelf -S -W "$stage/bin/timeprobe")
    for section in .debug_info .symtab; do
        [[ $sections != *" $section "* ]] || fail "the installed program keeps its $section section"
    done
    grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$copy/source/build/CMakeCache.txt" ||
        fail "the README's Install block does not build Release"
    cmp "$stage/share/man/man1/timeprobe.1" "$source/doc/timeprobe.1" ||
        fail "the installed man page is not doc/timeprobe.1"
    cmp "$stage/share/doc/timeprobe/README.md" <(readme_users_part "$source/README.md") ||
        fail "the installed README is not README.md's part for users"
    status=0
    out=$("$stage/bin/timeprobe") || status=$?
    [ $status -eq 2 ] && [[ $out == "timeprobe host [/s]"* ]] ||
        fail "the installed program without a host exited $status and printed: $out"
    rm -rf "$copy"
    ;;

reproducible)
    # Two copies of the source in folders of different lengths, the second
    # on another file system where one is at hand (a tmpfs at /dev/shm),
    # packaged under different umasks: the same bytes in each package and
    # each binary, and neither folder's path in any binary. The binaries
    # with debug information (RelWithDebInfo) are compared too: they name
    # their source files. Run by root, the second copy is nobody's and
    # nobody builds it: nor may the bytes depend on who builds them.
    need dpkg-deb "Debian's dpkg"
    need dpkg-shlibdeps "Debian's dpkg-dev"
    rm -rf "$work/reproducible"
    first=$work/reproducible/a
    elsewhere=$work/reproducible
    nobody_group=""
    [ "$(id -u)" -ne 0 ] || nobody_group=$(id -g nobody 2>/dev/null) || true
    if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
        elsewhere=$(mktemp -d /dev/shm/timeprobe-reproducible.XXXXXX)
    elif [ -n "$nobody_group" ]; then
        # Where nobody may go: WORK may lie in root's home.
        elsewhere=$(mktemp -d -p "$(temporary_folder_for nobody)")
    fi
    [ "$elsewhere" = "$work/reproducible" ] || trap 'rm -rf "$elsewhere"' EXIT
    second=$elsewhere/a-folder-with-a-much-longer-name/b
    # Run by root, nobody builds the second copy, with a HOME and a TMPDIR
    # of that copy's own (the caller's may be root's alone), and root reads
    # nothing in it but as nobody: a link that anything running as nobody
    # placed there shows no byte that nobody may not read. The flags that a
    # Debian package build exports are the build machine's, for no tree of
    # this check (scripts/package's trees take theirs on their cmake lines;
    # MinGW's linker knows no -z relro).
    builder=()
    [ -z "$nobody_group" ] ||
        builder=(setpriv --reuid=nobody --regid="$nobody_group" --clear-groups
            env HOME="$second" TMPDIR="$elsewhere/tmp")
    # COMMAND in COPY, as the user who builds that copy.
    in_copy() {  # COPY COMMAND...
        local copy=$1
        shift
        if [ "$copy" = "$second" ]; then
            (cd "$copy" && env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS \
                ${builder[@]+"${builder[@]}"} "$@")
        else
            (cd "$copy" && env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS "$@")
        fi
    }
    # Fails unless PATH is the same bytes in both copies; shows where they part.
    same_bytes() {  # WHAT PATH
        if ! cmp -s "$first/$2" <(in_copy "$second" cat -- "$2"); then
            echo "$2 differs (offset, then each copy's byte in octal):" >&2
            cmp -l "$first/$2" <(in_copy "$second" cat -- "$2") | head -n 20 >&2 || true
            fail "$1 differs between the two builds"
        fi
    }
    # What is packaged and compared is decided once, before either build:
    # scripts/package makes a board's package wherever its cross compiler is
    # installed, and one that a run beside this one installs between the two
    # builds (a cross stage's install-deps --cross) would have the second
    # build make a package that the first lacks.
    arches=$(deb_arches)
    boards=()
    [ "$(wc -l <<<"$arches")" -gt 1 ] || boards=(--without-boards)
    windows=""
    if [ ! -e "$source/cmake/mingw-w64-x86_64.cmake" ]; then
        windows="this source has no Windows build"
    elif ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
        windows="x86_64-w64-mingw32-g++-posix is not installed"
    fi
    copy_source "$source" "$first"
    copy_source "$source" "$second"
    mkdir -p "$elsewhere/tmp"
    [ -z "$nobody_group" ] || chown -R "nobody:$nobody_group" "$elsewhere"
    (umask 022 && in_copy "$first" env -u SOURCE_DATE_EPOCH scripts/package ${boards[@]+"${boards[@]}"})
    (umask 007 && in_copy "$second" env -u SOURCE_DATE_EPOCH scripts/package ${boards[@]+"${boards[@]}"})
    deb=build/package/packages/timeprobe_${version}_amd64.deb
    same_bytes "the .deb" "$deb"
    same_bytes "SHA256SUMS" "${deb%/*}/SHA256SUMS"
    same_bytes "the Linux program" build/package/timeprobe
    binaries=(build/package/timeprobe build/debug-info/timeprobe)
    while read -r arch _; do
        [ "$arch" != amd64 ] || continue
        deb=build/package-$arch/packages/timeprobe_${version}_$arch.deb
        same_bytes "the $arch .deb" "$deb"
        same_bytes "the $arch SHA256SUMS" "${deb%/*}/SHA256SUMS"
        binaries+=("build/package-$arch/timeprobe")
    done <<<"$arches"
    if [ -z "$windows" ]; then
        zip=build/package-win64/packages/timeprobe-$version-win64.zip
        same_bytes "the .zip" "$zip"
        same_bytes "the zip's SHA256SUMS" "${zip%/*}/SHA256SUMS"
        same_bytes "timeprobe.exe" build/package-win64/timeprobe.exe
        binaries+=(build/package-win64/timeprobe.exe build/debug-info-win64/timeprobe.exe)
    fi
    for copy in "$first" "$second"; do
        in_copy "$copy" cmake -S . -B build/debug-info -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTIMEPROBE_BUILD_TESTS=OFF >/dev/null
        in_copy "$copy" cmake --build build/debug-info --target timeprobe >/dev/null
        if [ -z "$windows" ]; then
            in_copy "$copy" cmake -S . -B build/debug-info-win64 -G Ninja \
                -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
                -DTIMEPROBE_BUILD_TESTS=OFF >/dev/null
            in_copy "$copy" cmake --build build/debug-info-win64 --target timeprobe >/dev/null
        fi
    done
    same_bytes "the Linux program with debug information" build/debug-info/timeprobe
    [ -n "$windows" ] || same_bytes "timeprobe.exe with debug information" \
        build/debug-info-win64/timeprobe.exe
    for binary in "${binaries[@]}"; do
        for copy in "$first" "$second"; do
            found=$(in_copy "$copy" strings -a -- "$binary") || fail "cannot read $copy/$binary"
            ! grep -F -e "$first" -e "$second" <<<"$found" ||
                fail "$copy/$binary holds the path of its source or build: the lines above"
        done
    done
    rm -rf "$work/reproducible" "$elsewhere"
    if [ -n "$windows" ]; then
        echo "skipped: the .exe and the .zip ($windows); the .deb and the Linux program are the same"
        exit 77
    fi
    ;;

copy-source)
    # What the other checks copy of the source: a table of small trees, each
    # with build trees of other names than build/ and an edit, and the files
    # that a copy of it holds.
    tree_files() {  # FOLDER
        (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    }
    new_tree() {  # FOLDER
        mkdir -p "$1/app" "$1/obj/app" "$1/obj-x86_64-linux-gnu/tests/package/work" "$1/notes"
        printf 'tracked\n' >"$1/CMakeLists.txt"
        printf 'tracked\n' >"$1/app/main.cpp"
        printf 'tracked\n' >"$1/notes/gone.txt"
        ln -s main.cpp "$1/app/link.cpp"
        printf 'CMAKE_HOME_DIRECTORY:INTERNAL=..\n' >"$1/obj/CMakeCache.txt"
        printf 'built\n' >"$1/obj/app/main.o"
        printf 'CMAKE_HOME_DIRECTORY:INTERNAL=..\n' >"$1/obj-x86_64-linux-gnu/CMakeCache.txt"
        printf 'a copy\n' >"$1/obj-x86_64-linux-gnu/tests/package/work/CMakeLists.txt"
    }
    cases=(
        "git checkout|git|CMakeLists.txt app/link.cpp app/main.cpp"
        "no history|plain|CMakeLists.txt app/link.cpp app/main.cpp app/new.cpp notes/gone.txt"
    )
    copies=$work/copy-source
    rm -rf "$copies"
    for entry in "${cases[@]}"; do
        IFS='|' read -r name how expected <<<"$entry"
        tree=$copies/${name// /-}
        new_tree "$tree"
        if [ "$how" = git ]; then
            if ! command -v git >/dev/null; then
                echo "case \"$name\" skipped: git is not installed"
                continue
            fi
            # Committed, then one file edited, one deleted and one added
            # without being tracked.
            (cd "$tree" && git init -q && git add CMakeLists.txt app notes &&
                git -c user.name=test -c user.email=test@example.org commit -q -m tree)
            rm "$tree/notes/gone.txt"
        fi
        printf 'edited\n' >"$tree/app/main.cpp"
        printf 'new\n' >"$tree/app/new.cpp"
        copy_source "$tree" "$tree.copy"
        same_files "case \"$name\": the copy holds other files" "$(tr ' ' '\n' <<<"$expected")" \
            "$(tree_files "$tree.copy")"
        [ "$(cat "$tree.copy/app/main.cpp")" = edited ] || fail "case \"$name\": the edit not copied"
        [ -L "$tree.copy/app/link.cpp" ] || fail "case \"$name\": the link not copied as a link"
    done
    rm -rf "$copies"
    ;;

source-date-epoch)
    # Where the packages' date comes from, in small trees of the script and a
    # changelog of their own: one date per source, whatever its form. A
    # table: name, how the tree is made, the expected date (or "fails"), and
    # what it must say on standard error.
    epoch_work=$work/source-date-epoch
    rm -rf "$epoch_work"
    new_tree() {  # FOLDER [CHANGELOG-DATE]
        mkdir -p "$1/scripts" "$1/cmake/debian"
        cp "$source/scripts/source-date-epoch" "$1/scripts/"
        {
            printf 'timeprobe (9.9.9) unstable; urgency=medium\n\n  * A change.\n\n'
            [ -z "${2:-}" ] || printf ' -- A Name <name@example.org>  %s\n\n' "$2"
            printf 'timeprobe (9.9.8) unstable; urgency=medium\n\n  * An older one.\n\n'
            printf ' -- A Name <name@example.org>  Sun, 01 Jan 2023 00:00:00 +0000\n'
        } >"$1/cmake/debian/changelog"
    }
    changelog_date='Mon, 01 Jan 2024 00:00:00 +0000'  # 1704067200
    cases=(
        "set|SOURCE_DATE_EPOCH=1234567890|1234567890|"
        "not a number|SOURCE_DATE_EPOCH=12abc|fails|not a whole number of seconds"
        "git checkout committed later|git|1704067200|"
        "no history|plain|1704067200|"
        "newest entry undated|undated|fails|set SOURCE_DATE_EPOCH"
    )
    for entry in "${cases[@]}"; do
        IFS='|' read -r name how expected said <<<"$entry"
        tree=$epoch_work/${name// /-}
        environment=(-u SOURCE_DATE_EPOCH)
        case $how in
        SOURCE_DATE_EPOCH=*) new_tree "$tree" "$changelog_date"; environment=("$how") ;;
        git)
            if ! command -v git >/dev/null; then
                echo "case \"$name\" skipped: git is not installed"
                continue
            fi
            new_tree "$tree" "$changelog_date"
            (cd "$tree" && git init -q && git add -A &&
                GIT_COMMITTER_DATE="@1750000000 +0000" GIT_AUTHOR_DATE="@1750000000 +0000" \
                    git -c user.name=test -c user.email=test@example.org commit -q -m tree)
            ;;
        plain) new_tree "$tree" "$changelog_date" ;;
        undated) new_tree "$tree" ;;
        esac
        status=0
        out=$(env "${environment[@]}" "$tree/scripts/source-date-epoch" 2>"$tree.err") || status=$?
        err=$(cat "$tree.err")
        if [ "$expected" = fails ]; then
            [ $status -eq 1 ] || fail "case \"$name\": exited $status, printed \"$out\""
        else
            [ $status -eq 0 ] && [ "$out" = "$expected" ] ||
                fail "case \"$name\": exited $status, printed \"$out\", not $expected ($err)"
        fi
        if [ -n "$said" ]; then
            [[ $err == *"$said"* ]] || fail "case \"$name\": said \"$err\", not \"$said\""
        else
            [ -z "$err" ] || fail "case \"$name\": said \"$err\""
        fi
    done
    rm -rf "$epoch_work"

    # The release steps keep the newest entry current: it is of the
    # project's version, and the man page's date is its date.
    newest=$(sed -nE '1s/^timeprobe \(([^)]+)\) .*/\1/p' "$source/cmake/debian/changelog")
    [ "$newest" = "$version" ] ||
        fail "cmake/debian/changelog's newest entry is of $newest, the project of $version"
    released=$(date -u -d "@$(env -u SOURCE_DATE_EPOCH "$source/scripts/source-date-epoch")" +%F)
    grep -qE "^\.TH TIMEPROBE 1 $released " "$source/doc/timeprobe.1" ||
        fail "the man page is not dated $released, the newest changelog entry's date"
    ;;

maintainer)
    # One setting names the maintainer in the .deb's control file for its
    # run; a value
    # that is no name and address stops CMake before any package is made.
    # (The boards' packages take it by the same code: they are not built.)
    need dpkg-deb "Debian's dpkg"
    need dpkg-shlibdeps "Debian's dpkg-dev"
    tree=$work/maintainer
    rm -rf "$tree" "$tree-win64"
    someone="Some Builder <builder@example.org>"
    TIMEPROBE_PACKAGE_MAINTAINER=$someone TIMEPROBE_PACKAGE_BUILD=$tree \
        "$source/scripts/package" --without-boards
    made=$(dpkg-deb -f "$tree/packages/timeprobe_${version}_amd64.deb" Maintainer)
    [ "$made" = "$someone" ] || fail "Maintainer: $made, not $someone"
    # The name is for that run only: a later run in the same tree without
    # the setting gets the placeholder, not the name from CMake's cache.
    placeholder="the timeprobe developers <timeprobe@example.org>"
    env -u TIMEPROBE_PACKAGE_MAINTAINER TIMEPROBE_PACKAGE_BUILD="$tree" "$source/scripts/package" \
        --without-boards
    made=$(dpkg-deb -f "$tree/packages/timeprobe_${version}_amd64.deb" Maintainer)
    [ "$made" = "$placeholder" ] || fail "Maintainer after a run without the setting: $made"

    status=0
    out=$(TIMEPROBE_PACKAGE_MAINTAINER="nobody in particular" TIMEPROBE_PACKAGE_BUILD=$tree-bad \
        "$source/scripts/package" --without-boards 2>&1) || status=$?
    [ $status -eq 1 ] || fail "with a maintainer of no address scripts/package exited $status: $out"
    [[ $out == *"TIMEPROBE_PACKAGE_MAINTAINER is \"nobody in particular\""* ]] ||
        fail "with a maintainer of no address scripts/package said: $out"
    [ -z "$(ls -A "$tree-bad/packages" 2>/dev/null)" ] ||
        fail "a package was made: $(ls -A "$tree-bad/packages")"
    rm -rf "$tree" "$tree-win64" "$tree-bad"
    ;;

failures)
    # Packaging that fails stops with a line that says why and status 1, and
    # leaves no package, whole or half, and no work files. The trees are
    # built once; each case then fails one step. A table: name, what breaks,
    # the line expected, the packages folder that must stay empty. (The
    # boards' packages are made by the same steps as amd64's: not built.)
    need dpkg-deb "Debian's dpkg"
    need dpkg-shlibdeps "Debian's dpkg-dev"
    tree=$work/failures
    rm -rf "$tree" "$tree-win64"
    TIMEPROBE_PACKAGE_BUILD=$tree "$source/scripts/package" --without-boards >/dev/null
    windows=0
    [ -d "$tree-win64" ] && windows=1
    # Stand-ins that write part of their package, then fail.
    fakes=$work/failures-fakes
    rm -rf "$fakes"
    mkdir -p "$fakes/dpkg-deb" "$fakes/zip"
    printf '%s\n' '#!/bin/sh' 'case " $* " in' \
        '*" --build "*) for last; do :; done; echo half >"$last"; exit 2 ;;' 'esac' \
        "exec $(command -v dpkg-deb) \"\$@\"" >"$fakes/dpkg-deb/dpkg-deb"
    printf '%s\n' '#!/bin/sh' 'for last; do :; done' 'echo half >"$last"' 'exit 12' \
        >"$fakes/zip/zip"
    chmod +x "$fakes/dpkg-deb/dpkg-deb" "$fakes/zip/zip"
    can_mount=0
    unshare -rm true 2>/dev/null && can_mount=1
    # A failure found before any work leaves the packages of the last run as
    # they were; one found while packing leaves no package at all.
    cases=(
        "no zip|no-zip|zip is missing; install Debian's zip (apt-get install zip)|win64|untouched"
        "read-only packages folder|read-only|cannot write to $tree/packages|deb|untouched"
        "dpkg-deb fails while writing|fake-dpkg-deb|dpkg-deb could not build|deb|empty"
        "zip fails while writing|fake-zip|zip could not build|win64|empty"
    )
    for entry in "${cases[@]}"; do
        IFS='|' read -r name how said folder left <<<"$entry"
        packages=$tree/packages
        [ "$folder" = deb ] || packages=$tree-win64/packages
        if [ "$folder" = win64 ] && [ $windows -eq 0 ]; then
            echo "case \"$name\" skipped: no Windows build here"
            continue
        fi
        run=(env TIMEPROBE_PACKAGE_BUILD="$tree" "$source/scripts/package" --without-boards)
        case $how in
        no-zip)
            path_without "$work/failures-path" zip
            run=(env PATH="$work/failures-path" TIMEPROBE_PACKAGE_BUILD="$tree" "$BASH"
                "$source/scripts/package" --without-boards)
            ;;
        read-only)
            if [ $can_mount -eq 0 ]; then
                echo "case \"$name\" skipped: the kernel refuses this user a mount namespace"
                continue
            fi
            # Root writes past mode bits, so the folder is a read-only mount.
            run=(unshare -rm sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" &&
                shift && exec "$@"' sh "$packages" "${run[@]}")
            ;;
        fake-dpkg-deb) run=(env PATH="$fakes/dpkg-deb:$PATH" "${run[@]:1}") ;;
        fake-zip) run=(env PATH="$fakes/zip:$PATH" "${run[@]:1}") ;;
        esac
        before=$(ls -lA --time-style=+%s "$packages")
        status=0
        out=$("${run[@]}" 2>&1) || status=$?
        [ $status -eq 1 ] || fail "case \"$name\": exited $status: $out"
        [[ $out == *"package: $said"* ]] || fail "case \"$name\": said: $out"
        if [ "$left" = empty ]; then
            [ -z "$(ls -A "$packages")" ] || fail "case \"$name\": left $(ls -A "$packages")"
        else
            [ "$(ls -lA --time-style=+%s "$packages")" = "$before" ] ||
                fail "case \"$name\": changed $packages"
        fi
        for work_files in "$tree/package-work" "$tree-win64/package-work"; do
            [ ! -e "$work_files" ] || fail "case \"$name\": left $work_files"
        done
    done
    rm -rf "$tree" "$tree-win64" "$fakes" "$work/failures-path"
    ;;

contents)
    need dpkg-deb "Debian's dpkg"
    need readelf "Debian's binutils"
    # Every architecture's package holds the same files, its own program among them.
    while read -r arch machine; do
        deb=$(the_deb "$arch")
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
        [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
        [ "$(field Section)" = net ] || fail "Section: $(field Section)"
        # Read from the binary: libc alone, with a lowest version, and nothing of
        # the C++ runtime, which is linked in.
        depends=$(field Depends)
        [[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] ||
            fail "Depends: $depends"
        [ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"

        # No maintainer script: nothing may grant the clock, or enable or start
        # the unit, at install time.
        control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sort)
        same_files "the control archive holds other files" "$(printf '%s\n' ./control ./md5sums)" \
            "$control"

        # gzip -9n: maximum compression, and no file name or time stamp, so
        # that the same sources give the same bytes.
        extract=$work/contents-$arch
        rm -rf "$extract"
        dpkg-deb -x "$deb" "$extract"
        elf_machine=$(readelf -h "$extract/usr/bin/timeprobe" | sed -n 's/^ *Machine: *//p')
        [ "$elf_machine" = "$machine" ] || fail "the $arch package's program is for $elf_machine"
        for gz in "$extract"/usr/share/man/man1/timeprobe.1.gz "$extract"/usr/share/doc/timeprobe/*.gz; do
            header=$(od -An -tx1 -N10 "$gz" | tr -d ' \n')
            # ID 1f8b, deflate 08, no flags 00, time 00000000, extra flags 02 (-9).
            [[ $header == 1f8b08000000000002* ]] || fail "$gz is not gzip -9n: $header"
        done
        cmp <(gzip -dc "$extract/usr/share/man/man1/timeprobe.1.gz") "$source/doc/timeprobe.1" ||
            fail "the packaged man page is not doc/timeprobe.1"
    done < <(deb_arches)
    ;;

marks)
    need dpkg-deb "Debian's dpkg"
    need readelf "Debian's binutils"
    # shellcheck source-path=SCRIPTDIR source=hardening_marks.sh
    source "$source/tests/package/hardening_marks.sh"
    check_hardening_marks "$source" "$work"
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
    # How to check the download against SHA256SUMS and take the mark of the
    # web off it, named as this zip is named.
    for told in 'timeprobe.exe pool.ntp.org' '.\timeprobe.exe pool.ntp.org' 'Run as administrator' \
        'Error:1314' 'net stop w32time' 'w32tm /resync' 10060 11001 SHA256SUMS \
        "Get-FileHash .\\timeprobe-$version-win64.zip -Algorithm SHA256" \
        "certutil -hashfile timeprobe-$version-win64.zip SHA256" \
        "Unblock-File .\\timeprobe-$version-win64.zip" 'Properties'; do
        grep -qF -- "$told" "$folder/README.txt" || fail "the zip's README.txt does not say $told"
    done
    ;;

checksums)
    # Beside each package that the build made, SHA256SUMS: a line for that
    # package as sha256sum writes it, and the checksum its own.
    folders=()
    while read -r arch _; do
        folders+=("$(dirname "$(the_deb "$arch")")")
    done < <(deb_arches)
    [ ! -d "$package_build-win64/packages" ] || folders+=("$package_build-win64/packages")
    for folder in "${folders[@]}"; do
        sums=$folder/SHA256SUMS
        [ -f "$sums" ] || fail "no SHA256SUMS beside the packages in $folder"
        same_files "$sums names other files than those beside it" \
            "$(find "$folder" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -printf '%f\n' | sort)" \
            "$(sed 's/^[^ ]*  //' "$sums")"
        ! grep -vE '^[0-9a-f]{64}  [^ /]+$' "$sums" ||
            fail "$sums has a line (above) that is not a checksum and a file's name"
        out=$(cd "$folder" && sha256sum --strict -c SHA256SUMS 2>&1) ||
            fail "$sums does not hold the packages' checksums: $out"
    done
    ;;

blhc)
    # Debian's check of a package build's log: every compile and link line
    # of the .deb's program carries Debian's build flags. blhc reads only
    # what follows dpkg-buildpackage's line naming the architecture, which
    # scripts/package, building without it, does not write.
    need blhc "Debian's blhc"
    log=$package_build/build.log
    [ -s "$log" ] || fail "scripts/package left no build log in $log"
    # Ninja quotes a source path with a space in it.
    compiled=$(grep -cE "/c\\+\\+ .* -c ('[^']+\\.cpp'|[^ ]+\\.cpp)\$" "$log" || true)
    [ "$compiled" -gt 0 ] || fail "$log shows no compile line: not a verbose log of a whole build"
    { echo "dpkg-buildpackage: info: host architecture $(dpkg --print-architecture)"
        cat "$log"; } >"$work/blhc.log"
    status=0
    out=$(blhc --all "$work/blhc.log" 2>&1) || status=$?
    [ $status -eq 0 ] && [ -z "$out" ] || fail "blhc flags the package build ($status): $out"
    ;;

debhelper)
    # The amd64 package as a Debian packaging builds it: dh with CMake and
    # Ninja in a copy of the source, from the minimal debian/ beside this
    # script with the project's own changelog and copyright. It builds, blhc
    # and lintian find nothing in it, and it installs what scripts/package's
    # .deb installs: the same files, modes and owners, and the same texts.
    need dh "Debian's debhelper"
    need dpkg-buildpackage "Debian's dpkg-dev"
    need blhc "Debian's blhc"
    need lintian "Debian's lintian"
    packaging=$work/debhelper
    rm -rf "$packaging"
    tree=$packaging/timeprobe-$version
    copy_source "$source" "$tree"
    # A source with a packaging of its own (an unpacked tarball with its
    # debian/, a packaging branch) has that debian/ replaced by this one, not
    # this one copied inside it.
    rm -rf "$tree/debian"
    cp -R "$source/tests/package/debian" "$tree/debian"
    cp "$source/cmake/debian/changelog" "$source/cmake/debian/copyright" "$tree/debian/"
    # The build options and flags are dpkg-buildpackage's own, not the
    # caller's: a clean environment, as a packaging's own build may be the
    # caller, whose make and dh hand down their variables (the flags, and
    # dh's own DH_INTERNAL_BUILDFLAGS, with which dh sets no flags at all).
    # No debug symbols' package, which nothing here reads.
    log=$packaging/build.log
    (cd "$tree" && env -i PATH="$PATH" HOME="${HOME:-$packaging}" TMPDIR="${TMPDIR:-/tmp}" \
        LANG=C.UTF-8 DEB_BUILD_OPTIONS=noautodbgsym dpkg-buildpackage -b -us -uc) >"$log" 2>&1 ||
        { tail -n 40 "$log" >&2; fail "dpkg-buildpackage failed (see $log)"; }
    deb=$packaging/timeprobe_${version}_amd64.deb
    [ -f "$deb" ] || fail "dpkg-buildpackage made no $(basename "$deb")"

    status=0
    out=$(blhc --all "$log" 2>&1) || status=$?
    [ $status -eq 0 ] && [ -z "$out" ] || fail "blhc flags the dh build ($status): $out"
    status=0
    out=$(lintian_in_work --info --display-info --fail-on error "$deb" 2>&1) || status=$?
    echo "$out"
    [ $status -eq 0 ] || fail "lintian reports errors in the dh package"
    ! grep -E '^[EWIPX]: ' <<<"$out" >/dev/null || fail "lintian tags the dh package (above)"

    # Mode, owner and name of every member, folders too.
    members() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }' | sort -k 3; }
    ours=$(the_deb)
    same_files "the dh package holds other files than scripts/package's" "$(members "$ours")" \
        "$(members "$deb")"
    same_files "the dh package's control archive holds other files" \
        "$(dpkg-deb --ctrl-tarfile "$ours" | tar -t | sort)" \
        "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort)"
    for field in Package Version Architecture Section Priority Depends Description; do
        [ "$(dpkg-deb -f "$deb" "$field")" = "$(dpkg-deb -f "$ours" "$field")" ] ||
            fail "the dh package's $field is \"$(dpkg-deb -f "$deb" "$field")\"," \
                "scripts/package's \"$(dpkg-deb -f "$ours" "$field")\""
    done
    dpkg-deb -x "$ours" "$packaging/ours"
    dpkg-deb -x "$deb" "$packaging/dh"
    # The texts the same, gzipped or not; the program the same program.
    while read -r file; do
        case $file in
        ./usr/bin/timeprobe) ;;
        *.gz) cmp <(gzip -dc "$packaging/ours/$file") <(gzip -dc "$packaging/dh/$file") ||
            fail "$file differs between the two packages" ;;
        *) cmp "$packaging/ours/$file" "$packaging/dh/$file" ||
            fail "$file differs between the two packages" ;;
        esac
    done < <(cd "$packaging/ours" && find . -type f | sort)
    status=0
    out=$("$packaging/dh/usr/bin/timeprobe") || status=$?
    [ $status -eq 2 ] && [[ $out == "timeprobe host [/s]"* ]] ||
        fail "the dh package's program without a host exited $status and printed: $out"
    rm -rf "$packaging"
    ;;

lintian)
    need lintian "Debian's lintian"
    # Errors fail, and so does any other tag: the package, its unit
    # included, is meant to draw none.
    status=0
    while read -r arch _; do
        out=$(lintian_in_work --info --display-info --fail-on error "$(the_deb "$arch")" 2>&1) || status=$?
        echo "$out"
        [ $status -eq 0 ] || fail "lintian reports errors in the $arch package"
        if grep -E '^[EWIPX]: ' <<<"$out" >/dev/null; then
            fail "lintian tags the $arch package (above)"
        fi
    done < <(deb_arches)
    ;;

*)
    fail "no check named $check"
    ;;
esac
