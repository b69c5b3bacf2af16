#!/usr/bin/env bash
# Is the boot-time unit sound as installed, checked offline without this machine's systemd?
# The boot-time unit timeprobe@.service, checked offline as installed: never
# enabled, started or loaded into this machine's systemd. One check per run,
# named by its first argument:
#
#   systemd_unit_test.sh CHECK SOURCE_DIR WORK BUILD_DIR RESPONDER
#
# WORK is the package tests' folder, where package_test.sh's "build" left
# the .deb; each check unpacks what it reads into a folder of its own there.
# Exits 77 (a skip) when a tool it needs is not installed.
set -euo pipefail
# One collation for sort and comm.
export LC_ALL=C
check=$1 source=$2 work=$3 build=$4 responder=$5
package_build=$work/package
unit_name=timeprobe@.service
# Where Debian's systemd keeps its own units (the targets ours names).
system_units=/usr/lib/systemd/system
# A machine without systemd has it unpacked into the build tree instead
# (scripts/get-systemd-analyze), whose units then stand for the system's.
unpacked=$build/systemd
unit_path=()
if ! command -v systemd-analyze >/dev/null && [ -x "$unpacked/systemd-analyze" ]; then
    PATH=$unpacked:$PATH
    # Debian 12's package keeps them in /lib, a later one in /usr/lib.
    for system_units in "$unpacked"/root/{usr/,}lib/systemd/system; do
        [ ! -e "$system_units/multi-user.target" ] || break
    done
    unit_path=(SYSTEMD_UNIT_PATH="$system_units:")
fi

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
need() {
    command -v "$1" >/dev/null || { echo "skipped: $1 is not installed ($2)"; exit 77; }
}
need systemd-analyze "Debian's systemd; scripts/get-systemd-analyze unpacks it"

the_deb() {
    local debs=("$package_build"/packages/timeprobe_*_amd64.deb)
    [ -e "${debs[0]}" ] || fail "no .deb in $package_build/packages: run the package build first"
    echo "${debs[0]}"
}
# The .deb unpacked into a folder of this check's own.
unpack_deb() {  # FOLDER
    rm -rf "$1"
    dpkg-deb -x "$(the_deb)" "$1"
    [ -f "$1/lib/systemd/system/$unit_name" ] || fail "the .deb has no /lib/systemd/system/$unit_name"
}
# The value of one setting in the unit, every assignment on a line of its own.
setting() {  # UNIT KEY
    sed -n "s/^$2=//p" "$1"
}

# The unit's command line for the program at PROGRAM: it runs under an
# exclusive lock on its own file, one instance at a time.
exec_start() {  # PROGRAM
    echo "/usr/bin/flock --no-fork $1 $1 %i /s"
}

# systemd-analyze verify exits 0 on a setting it cannot parse and only says
# "ignoring"; so whatever it prints fails too. MANPATH lets it find the man
# page that Documentation= names where the install put it.
verify_silently() {  # MANPATH [--root=ROOT] UNIT_FILE
    local manpath=$1 out status=0
    shift
    local environment=(MANPATH="$manpath")
    # Without a root of its own, the unpacked units are where it looks.
    [[ ${1:-} == --root=* ]] || environment+=(${unit_path[@]+"${unit_path[@]}"})
    out=$(env "${environment[@]}" systemd-analyze verify --man=yes "$@" 2>&1) || status=$?
    if [ $status -ne 0 ] || [ -n "$out" ]; then
        echo "systemd-analyze verify $* exited $status:" >&2
        echo "$out" >&2
        return 1
    fi
}
# A root for verify --root: the installed files, and this machine's own
# targets that the unit orders itself against and flock, which its command
# runs under (util-linux's, on every Debian system).
add_system_targets() {  # ROOT
    [ -e "$system_units/multi-user.target" ] ||
        { echo "skipped: $system_units holds no multi-user.target to verify against"; exit 77; }
    mkdir -p "$1/usr/lib/systemd" "$1/usr/bin"
    cp -a "$system_units" "$1/usr/lib/systemd/"
    cp "$(command -v flock)" "$1/usr/bin/flock"
    # Only the file under test may define the unit.
    rm -f "$1/usr/lib/systemd/system/$unit_name"
}

# The system calls that the unit's SystemCallFilter= lines allow, one a
# line: the first line is an allow list, and each later line adds to it or,
# with ~, takes from it, as systemd reads them; an empty one starts afresh.
expand_group() {  # NAME
    local name=$1 line
    if [[ $name != @* ]]; then
        echo "$name"
        return
    fi
    systemd-analyze syscall-filter "$name" >/dev/null 2>&1 || fail "no system call group $name"
    while read -r line; do
        case $line in
        "$name" | "#"* | "") ;;
        *) expand_group "$line" ;;
        esac
    done < <(systemd-analyze syscall-filter "$name")
}
allowed_calls() {  # UNIT
    local assignment names allowed="" first=1
    while IFS= read -r assignment; do
        if [ -z "$assignment" ]; then
            allowed="" first=1
            continue
        fi
        if [[ $assignment == "~"* ]]; then
            [ $first -eq 0 ] || fail "SystemCallFilter= begins with a deny list; an allow list is expected"
            names=$(for group in ${assignment#"~"}; do expand_group "$group"; done | sort -u)
            allowed=$(comm -23 <(echo "$allowed") <(echo "$names"))
        else
            names=$(for group in $assignment; do expand_group "$group"; done)
            allowed=$(printf '%s\n%s\n' "$allowed" "$names" | sed '/^$/d' | sort -u)
        fi
        first=0
    done < <(setting "$1" SystemCallFilter)
    [ -n "$allowed" ] || fail "the unit has no SystemCallFilter= allow list"
    echo "$allowed"
}

case $check in
installed)
    # As `cmake --install` writes it, staged in DESTDIR (the tree's unit
    # folder may be absolute, outside the prefix): ExecStart= names the
    # binary where that install puts it on the target, quoted where the
    # prefix has a space, which verify finds inside that root. verify looks
    # a unit up on systemd's search path there, which holds /usr/local's
    # unit folder and /etc/systemd/system, where a unit of another prefix
    # is given a copy.
    unit_folder=$(sed -n 's/^TIMEPROBE_SYSTEMD_UNIT_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
    for prefix in /usr/local "/opt/time probe"; do
        destdir=$work/unit-destdir
        rm -rf "$destdir"
        DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >/dev/null
        unit=$destdir$prefix/$unit_folder/$unit_name
        [[ $unit_folder != /* ]] || unit=$destdir$unit_folder/$unit_name
        [ -f "$unit" ] || fail "cmake --install --prefix \"$prefix\" put no $unit_name in $unit_folder"
        program=$prefix/bin/timeprobe
        [[ $program != *' '* ]] || program="\"$program\""
        [ "$(setting "$unit" ExecStart)" = "$(exec_start "$program")" ] ||
            fail "ExecStart=$(setting "$unit" ExecStart) in $unit"
        [ "$(stat -c %a "$unit")" = 644 ] || fail "$unit has mode $(stat -c %a "$unit")"
        add_system_targets "$destdir"
        if [ "$prefix" != /usr/local ]; then
            mkdir -p "$destdir/etc/systemd/system"
            cp "$unit" "$destdir/etc/systemd/system/"
            unit=$destdir/etc/systemd/system/$unit_name
        fi
        verify_silently "$destdir$prefix/share/man" --root="$destdir" "$unit" ||
            fail "systemd-analyze verify --root refuses the unit installed with --prefix \"$prefix\""
    done

    # The check itself sees a setting that verify only warns about, in the
    # last unit verified, changed where it lies.
    sed -i 's/^SystemCallFilter=@system-service/SystemCallFilter=@no-such-group/' "$unit"
    ! verify_silently "$destdir$prefix/share/man" --root="$destdir" "$unit" 2>/dev/null ||
        fail "verify's warning about an unknown system call group went unseen"
    ;;

deb)
    # The packaged file as it is, in a root made of the .deb's files: its
    # ExecStart= must name the packaged /usr/bin/timeprobe.
    need dpkg-deb "Debian's dpkg"
    root=$work/unit-deb
    unpack_deb "$root"
    unit=$root/lib/systemd/system/$unit_name
    [ "$(setting "$unit" ExecStart)" = "$(exec_start /usr/bin/timeprobe)" ] ||
        fail "the packaged unit has ExecStart=$(setting "$unit" ExecStart)"
    add_system_targets "$root"
    verify_silently "$root/usr/share/man" --root="$root" "$unit" ||
        fail "systemd-analyze verify refuses the packaged unit"
    verify_silently "$root/usr/share/man" --root="$root" timeprobe@pool.ntp.org.service ||
        fail "systemd-analyze verify refuses the instance timeprobe@pool.ntp.org.service"
    ;;

security)
    need dpkg-deb "Debian's dpkg"
    root=$work/unit-security
    unpack_deb "$root"
    out=$(systemd-analyze security --offline=yes "$root/lib/systemd/system/$unit_name" 2>&1) ||
        { echo "$out" >&2; fail "systemd-analyze security failed"; }
    # The arrow is ASCII outside a UTF-8 locale.
    overall=$(sed -nE 's/^(→|->) Overall exposure level for [^:]+: ([0-9.]+) ([A-Z]+).*/\2 \3/p' <<<"$out")
    [ -n "$overall" ] || { echo "$out" >&2; fail "no overall exposure level in the output"; }
    echo "overall exposure level: $overall"
    case ${overall#* } in
    PERFECT | SAFE | OK) ;;
    *)
        echo "$out" >&2
        fail "the unit is rated $overall, worse than OK"
        ;;
    esac
    ;;

syscalls)
    # Every system call and address family that the packaged binary uses,
    # traced in a private network against the responder, must pass the
    # unit's filters; the step runs where the kernel refuses the clock.
    need dpkg-deb "Debian's dpkg"
    need strace "Debian's strace"
    unshare -rmn true 2>/dev/null ||
        { echo "skipped: the kernel refuses this user a private network namespace"; exit 77; }
    root=$work/unit-syscalls
    unpack_deb "$root"
    unit=$root/lib/systemd/system/$unit_name
    timeprobe=$root/usr/bin/timeprobe
    allowed=$(allowed_calls "$unit")
    families=$(setting "$unit" RestrictAddressFamilies | tr ' ' '\n' | sort -u)
    [ -n "$families" ] || fail "the unit has no RestrictAddressFamilies="
    families_pattern=$(paste -sd'|' <<<"$families")

    traces=$root/traces
    mkdir -p "$traces"
    printf '127.0.0.1 ntp.test\n::1 ntp.test\n' >"$traces/hosts"
    printf 'hosts: files dns\n' >"$traces/nsswitch-dns"
    # Nothing listens on port 53 there: the look-up sends and is refused.
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$traces/resolv-loopback"

    # Runs timeprobe under strace in the private network; prints its output.
    traced() {  # TRACE DNS(yes|no) [STRACE OPTIONS...] -- ARGUMENTS...
        local trace=$1 dns=$2 options=()
        shift 2
        while [ "$1" != -- ]; do options+=("$1"); shift; done
        shift
        # The DNS run replaces the name service's files that the private
        # network's script bound (unmounted first, so that its own copy is
        # no mount point when it removes it).
        # shellcheck disable=SC2016 # expanded by the namespace's shell
        unshare -rmn "$source/scripts/in_private_network.sh" --hosts "$traces/hosts" "$responder" -- \
            sh -c 'if [ "$1" = yes ]; then
                       umount /etc/nsswitch.conf && mount --bind "$2" /etc/nsswitch.conf &&
                       mount --bind "$3" /etc/resolv.conf || exit 70
                   fi
                   shift 3
                   exec "$@"' sh "$dns" "$traces/nsswitch-dns" "$traces/resolv-loopback" \
            strace -f -qq -o "$trace" "${options[@]}" "$timeprobe" "$@"
    }
    called() {  # TRACE
        sed -nE 's/^[0-9]+ +([a-z_][a-z0-9_]*)\(.*/\1/p' "$1" | sort -u
    }
    # The family of each socket() call, in order, with its result.
    sockets() {  # TRACE
        sed -nE 's/^[0-9]+ +socket\(([A-Z_0-9]+),.*\) += (.*)/\1 \2/p' "$1"
    }

    # name | DNS | arguments | status | a line it prints
    cases=(
        "a name from the hosts file|no|ntp.test|0|Time was successfully retrieved from NTP server"
        "a name looked up by DNS|yes|ntp.example|1|Failed to retrieve time from NTP server, Error:11002"
        "a step the kernel refuses|no|ntp.test /s|1|Failed to set the local time. Error:1314"
    )
    failed=0
    for entry in "${cases[@]}"; do
        IFS='|' read -r name dns arguments expected_status expected_line <<<"$entry"
        trace=$traces/${name// /-}.trace
        status=0
        # shellcheck disable=SC2086 # the case's arguments are words
        out=$(traced "$trace" "$dns" -- $arguments) || status=$?
        if [ $status -ne "$expected_status" ] || ! grep -qxF "$expected_line" <<<"$out"; then
            echo "$name: exited $status, expected $expected_status and \"$expected_line\":" >&2
            echo "$out" >&2
            failed=1
            continue
        fi
        clean=yes
        outside=$(comm -23 <(called "$trace") <(echo "$allowed"))
        if [ -n "$outside" ]; then
            echo "$name: the unit's SystemCallFilter= refuses: $(paste -sd' ' <<<"$outside")" >&2
            clean=no failed=1
        fi
        # glibc's getaddrinfo asks the kernel over netlink which address
        # families have addresses; refused that socket, it takes both. Any
        # other family outside the unit's list is a fault.
        while read -r family _; do
            if ! grep -qxF "$family" <<<"$families" && [ "$family" != AF_NETLINK ]; then
                echo "$name: the unit's RestrictAddressFamilies= refuses a socket of $family" >&2
                clean=no failed=1
            fi
        done < <(sockets "$trace")
        [ $clean = no ] || echo "$name: $(called "$trace" | wc -l) distinct system calls, each allowed"

        # Where a socket of a family outside the list was made, the run
        # again with that socket refused as systemd refuses it.
        first=$(sockets "$trace" | awk -v allowed="$families_pattern" '
            BEGIN { n = split(allowed, a, "|"); for (i = 1; i <= n; ++i) ok[a[i]] = 1 }
            !($1 in ok) { print NR; exit }')
        [ -n "$first" ] || continue
        refused=$traces/${name// /-}.refused.trace
        status=0
        # shellcheck disable=SC2086 # the case's arguments are words
        out=$(traced "$refused" "$dns" -e inject=socket:error=EAFNOSUPPORT:when=$first -- \
            $arguments) || status=$?
        if [ $status -ne "$expected_status" ] || ! grep -qxF "$expected_line" <<<"$out"; then
            echo "$name, with socket() number $first refused: exited $status:" >&2
            echo "$out" >&2
            failed=1
        fi
        if grep -E '^[0-9]+ +socket\(' "$refused" | grep -vE "socket\(($families_pattern),|INJECTED" >&2; then
            echo "$name: with one socket refused, it made another the unit refuses (above)" >&2
            failed=1
        fi
    done
    [ $failed -eq 0 ] || fail "the unit's filters refuse what the program does"
    ;;

*)
    fail "no check named $check"
    ;;
esac
