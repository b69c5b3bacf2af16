#!/usr/bin/env bash
# Does scripts/wine-run keep to its own prefix and follow no link that others could plant?
# scripts/wine-run keeps to its own prefix and follows no link that someone
# else could have planted. One check per run, named by its first argument:
#
#   tests/scripts/wine_run_test.sh CHECK SOURCE_DIR WORK
#
#   refused-prefixes   prefixes on a path that others could change are refused
#                      before anything is written, and no planted link's target
#                      changes
#   sticky-folder      a prefix in a sticky folder that others may write works,
#                      and the links planted beside it stay untouched
#   explicit-prefix    --prefix wins over an inherited WINEPREFIX
#   no-uid-map         an unreadable or empty uid map starts no Wine
#   ready-mark         a prefix's ready mark that someone else wrote, or could
#                      have written, is refused; one that names another
#                      folder has the prefix, or a network namespace's copy
#                      of it, made again
#   planted-folder     run by a user who is not root, a folder of another user
#                      planted on the prefix's path is refused, also where a
#                      user namespace shows it as the overflow uid; a prefix
#                      made outside still runs in such a namespace, but not
#                      once root's mark stands in it
#
# Every Windows program here runs through the wrapper, which runs Wine only in
# a user namespace of its own; the uid-map checks run it in one that the check
# makes. Exits 77 (a skip) when something it needs is missing.
set -euo pipefail
shopt -s inherit_errexit
check=$1 source=$2 work=$3
wine_run=$source/scripts/wine-run

# shellcheck source-path=SCRIPTDIR source=prologue.sh
source "$(dirname "$0")/prologue.sh"
[ -x /usr/lib/wine/wine64 ] || skip "wine64 is not installed (Debian: wine64)"

# A folder of this run's own, removed at the end with the servers and Wine's
# server folders in $TMPDIR (/tmp where unset) of the prefixes it made, where
# Debian's Wine makes them. planted-folder's users
# cannot be assumed to reach WORK (the tree may lie in a folder that only its
# owner may enter, as root's home does): its folder is under /tmp, with a
# copy of the wrapper and what it sources.
if [ "$check" = planted-folder ]; then
    case_dir=$(mktemp -d /tmp/wine_run_test.XXXXXX)
else
    mkdir -p "$work"
    case_dir=$(mktemp -d "$work/$check.XXXXXX")
fi
# Wine's first start writes menus and settings under $HOME: here, not the caller's.
export HOME=$case_dir/home
mkdir "$HOME"
prefixes=()
also_clean_up=""  # a command of the check's own, run first
clean_up() {
    local prefix folder
    [ -z "$also_clean_up" ] || "$also_clean_up"
    for prefix in "${prefixes[@]}"; do
        "$wine_run" --prefix "$prefix" --stop-server >/dev/null 2>&1 || true
        folder=${TMPDIR:-/tmp}/$(cat "$prefix/wineserver" 2>/dev/null) || continue
        if [[ ${folder##*/} == wine-* ]] && [ -d "$folder" ] && [ ! -L "$folder" ] &&
            [ "$(stat -c %u "$folder")" = "$(id -u)" ]; then
            rm -rf -- "$folder"
        fi
    done
    chmod -R u+rwx "$case_dir" 2>/dev/null || true
    rm -rf -- "$case_dir" "$case_dir.err"
}
on_exit clean_up

# Links planted beside a prefix under the names the wrapper once wrote there
# (DIR.lock, DIR.log, DIR.server.log and the copies' folder DIR.net), each to
# a target of its own in a new folder under $case_dir, which it prints.
plant_links() {  # FOLDER NAME
    local targets suffix
    targets=$(mktemp -d "$case_dir/targets.XXXXXX")
    for suffix in lock log server.log; do
        echo "the target of $2.$suffix" >"$targets/$2.$suffix"
        ln -s "$targets/$2.$suffix" "$1/$2.$suffix"
    done
    mkdir "$targets/$2.net"
    echo "kept" >"$targets/$2.net/kept"
    ln -s "$targets/$2.net" "$1/$2.net"
    echo "$targets"
}

# Every name under $1 with its type, link target, size, times, mode and
# owner, and every file's content: any write shows.
snapshot() {
    find "$1" -printf '%p %y %l %s %T@ %C@ %m %u\n' | sort
    find "$1" -type f -exec md5sum {} + | sort
}

# The socket of the server that serves prefix $1, as the wrapper finds it.
server_socket() {
    local device inode
    read -r device inode < <(stat -L -c '%d %i' "$1")
    printf '%s/%s/server-%x-%x/socket' "${TMPDIR:-/tmp}" "$(cat "$1/wineserver")" "$device" "$inode"
}
server_up() {
    [ -S "$(server_socket "$1")" ]
}
# A stopped server's socket goes with its last client, a moment later.
server_ends() {
    local tries
    for ((tries = 0; tries < 100; ++tries)); do
        server_up "$1" || return 0
        sleep 0.1
    done
    return 1
}

# Runs the wrapper; its status, output and standard error in $status, $out, $err.
# Standard error goes to a file beside $case_dir, whose snapshots it would spoil.
run_wrapper() {
    status=0
    out=$("$@" 2>"$case_dir.err") || status=$?
    err=$(cat "$case_dir.err")
    rm -f "$case_dir.err"
}

# Whether this user namespace maps the uid $1, so that a file can be given it.
maps_uid() {  # UID
    awk -v uid="$1" '$1 <= uid && uid < $1 + $3 { found = 1 } END { exit !found }' \
        /proc/self/uid_map
}

# The wrapper as the checks run it; planted-folder runs it as another user.
wrapper=("$wine_run")

# The wrapper refuses the prefix with exit status 73 and one line.
expect_refused() {  # WHAT PREFIX COMMAND...
    local what=$1 prefix=$2
    shift 2
    run_wrapper "${wrapper[@]}" --prefix "$prefix" "$@"
    [ "$status" -eq 73 ] || fail "$what, $*: status $status (expected 73); stderr: $err"
    [ -z "$out" ] || fail "$what, $*: printed $out"
    if [[ $err != "wine-run: refusing the prefix $prefix: "* ]] || [ "$(wc -l <<<"$err")" -ne 1 ]; then
        fail "$what, $*: expected one line refusing the prefix, got: $err"
    fi
}

# The layouts that are refused, each made under its own folder $1; each
# prints the prefix to give. The planted links are what someone able to
# write that folder would leave there.
layout_open_folder() {
    mkdir -m 777 "$1/shared"
    plant_links "$1/shared" pfx >/dev/null
    echo "$1/shared/pfx"
}
layout_open_folder_existing_prefix() {
    mkdir -m 777 "$1/shared"
    mkdir -m 755 "$1/shared/pfx"
    plant_links "$1/shared" pfx >/dev/null
    echo "$1/shared/pfx"
}
layout_open_folder_further_up() {
    mkdir -m 777 "$1/shared"
    mkdir -m 755 "$1/shared/mine" "$1/shared/mine/build"
    plant_links "$1/shared/mine/build" pfx >/dev/null
    echo "$1/shared/mine/build/pfx"
}
layout_group_writable_folder() {
    mkdir -m 775 "$1/team"
    plant_links "$1/team" pfx >/dev/null
    echo "$1/team/pfx"
}
layout_group_writable_prefix() {
    mkdir -m 755 "$1/mine"
    mkdir -m 775 "$1/mine/pfx"
    echo "$1/mine/pfx"
}
layout_through_an_open_folders_link() {
    # The prefix's path passes through a link in an open folder: whoever can
    # write there could point it anywhere.
    mkdir -m 755 "$1/mine" "$1/mine/pfx"
    mkdir -m 777 "$1/shared"
    ln -s "$1/mine" "$1/shared/link"
    echo "$1/shared/link/pfx"
}
# Root only: it takes files of another user.
layout_another_users_link() {
    mkdir -m 755 "$1/mine" "$1/elsewhere"
    ln -s "$1/elsewhere" "$1/mine/pfx"
    chown -h nobody "$1/mine/pfx"
    echo "$1/mine/pfx"
}
layout_another_users_folder() {
    mkdir -m 755 "$1/theirs"
    chown nobody "$1/theirs"
    plant_links "$1/theirs" pfx >/dev/null
    echo "$1/theirs/pfx"
}

case $check in
refused-prefixes)
    layouts=(open_folder open_folder_existing_prefix open_folder_further_up
        group_writable_folder group_writable_prefix through_an_open_folders_link)
    if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
        echo "note: the layouts with another user's files need root; not tried"
    elif ! maps_uid "$(id -u nobody)"; then
        echo "note: the layouts with another user's files need a user namespace that maps" \
            "nobody; not tried"
    else
        layouts+=(another_users_link another_users_folder)
    fi
    for layout in "${layouts[@]}"; do
        folder=$case_dir/$layout
        mkdir -m 755 "$folder"
        prefix=$("layout_$layout" "$folder")
        before=$(snapshot "$case_dir")
        for command in "cmd.exe /c exit" --start-server --stop-server; do
            # shellcheck disable=SC2086 # the command's words
            expect_refused "$layout" "$prefix" $command
        done
        [ "$(snapshot "$case_dir")" = "$before" ] ||
            fail "$layout: something changed under $case_dir although the prefix was refused"
    done
    ;;

sticky-folder)
    # Others may add names to a sticky folder, not rename or remove ours:
    # the prefix passes, and the wrapper writes nothing beside it.
    mkdir -m 1777 "$case_dir/tmp"
    targets=$(plant_links "$case_dir/tmp" pfx)
    prefix=$case_dir/tmp/pfx
    prefixes+=("$prefix")
    before=$(snapshot "$targets")
    beside() {
        find "$case_dir/tmp" -mindepth 1 -maxdepth 1 ! -name pfx -printf '%f %y %l\n' | sort
    }
    links=$(beside)
    run_wrapper "$wine_run" --prefix "$prefix" --start-server
    [ "$status" -eq 0 ] || fail "--start-server: status $status; stderr: $err"
    run_wrapper "$wine_run" --prefix "$prefix" cmd.exe /c echo ran
    if [ "$status" -ne 0 ] || [ "$out" != $'ran\r' ]; then
        fail "a program in the prefix: status $status, output $out; stderr: $err"
    fi
    [ "$(snapshot "$targets")" = "$before" ] ||
        fail "a target of a link planted beside the prefix changed"
    [ "$(beside)" = "$links" ] || fail "the wrapper wrote beside the prefix: $(beside)"
    for own in lock boot.log server.log; do
        if [ -L "$prefix/.wine-run/$own" ] || [ ! -f "$prefix/.wine-run/$own" ]; then
            fail "$own is not in the prefix's own folder"
        fi
    done
    [ "$(stat -c %a "$prefix/.wine-run")" = 700 ] || fail "the wrapper's folder is not the caller's alone"
    ;;

explicit-prefix)
    # A has a server that must outlive a stop given for B; each also holds a
    # file in the folder of the per-namespace copies, which a stop removes
    # (a file: a folder there would be taken for a copy and asked for its
    # server, which would leave Wine a server folder under /tmp).
    mkdir -m 755 "$case_dir/a" "$case_dir/b"
    a=$case_dir/a/pfx b=$case_dir/b/pfx
    prefixes+=("$a" "$b")
    run_wrapper "$wine_run" --prefix "$a" --start-server
    [ "$status" -eq 0 ] || fail "--start-server for A: status $status; stderr: $err"
    server_up "$a" || fail "no server serves A after --start-server"
    mkdir -m 755 "$b"
    for prefix in "$a" "$b"; do
        mkdir -p "$prefix/.wine-run/net"
        chmod 700 "$prefix/.wine-run"
        touch "$prefix/.wine-run/net/stand-in"
    done
    run_wrapper env WINEPREFIX="$a" "$wine_run" --prefix "$b" --stop-server
    [ "$status" -eq 0 ] || fail "--stop-server for B: status $status; stderr: $err"
    server_up "$a" || fail "--stop-server with --prefix B and WINEPREFIX=A ended A's server"
    [ -f "$a/.wine-run/net/stand-in" ] || fail "--stop-server with --prefix B removed A's copies"
    [ ! -e "$b/.wine-run/net" ] || fail "--stop-server with --prefix B left B's copies"
    # Without --prefix, WINEPREFIX still names the prefix.
    run_wrapper env WINEPREFIX="$a" "$wine_run" --stop-server
    [ "$status" -eq 0 ] || fail "--stop-server for A: status $status; stderr: $err"
    server_ends "$a" || fail "--stop-server with WINEPREFIX=A left A's server running"
    [ ! -e "$a/.wine-run/net" ] || fail "--stop-server with WINEPREFIX=A left A's copies"
    ;;

no-uid-map)
    # Inside a user and mount namespace of the check's own, the map is hidden
    # (procfs covered by an empty tmpfs) or empty (/dev/null bound over the
    # map of the process that then becomes the wrapper). The wrapper would
    # make the prefix before it ran anything in it.
    unshare -rm true 2>/dev/null || skip "no user and mount namespace can be made here"
    for hiding in "mount -t tmpfs none /proc" 'mount --bind /dev/null /proc/$$/uid_map'; do
        prefix=$case_dir/pfx
        status=0
        err=$(unshare -rm sh -c "$hiding && exec \"\$0\" --prefix \"\$1\" cmd.exe /c exit" \
            "$wine_run" "$prefix" 2>&1) || status=$?
        [ "$status" -eq 71 ] || fail "$hiding: status $status (expected 71): $err"
        if [[ $err != "wine-run: no uid map to read in /proc/self/uid_map"* ]] ||
            [ "$(wc -l <<<"$err")" -ne 1 ]; then
            fail "$hiding: expected one line about the uid map, got: $err"
        fi
        [ ! -e "$prefix" ] || fail "$hiding: the prefix was made, so Wine ran"
    done
    ;;

ready-mark)
    mkdir -m 755 "$case_dir/mine"
    prefix=$case_dir/mine/pfx
    mark=$prefix/.wine-run-ready
    prefixes+=("$prefix")
    run_wrapper "$wine_run" --prefix "$prefix" cmd.exe /c exit
    [ "$status" -eq 0 ] || fail "the prefix was not made: status $status; stderr: $err"
    made=$(cat "$mark")
    [ "$made" = "wine-run prefix $(stat -c '%d %i' "$prefix")" ] ||
        fail "the mark does not name its prefix: $made"

    # Marks that someone else wrote or could have written, each planted in
    # turn: refused with the reason it prints, and left as they were.
    mark_open_to_others() {
        chmod 666 "$mark"
        echo "lets group or others write (mode 666)"
    }
    mark_as_a_link() {
        mv "$mark" "$case_dir/moved-mark"
        ln -s "$case_dir/moved-mark" "$mark"
        echo "is not a plain file"
    }
    mark_of_another_user() {
        chown nobody "$mark"
        echo "belongs to another user (uid $(id -u nobody))"
    }
    plantings=(open_to_others as_a_link)
    if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
        echo "note: a mark of another user's needs root; not tried"
    elif ! maps_uid "$(id -u nobody)"; then
        echo "note: a mark of another user's needs a user namespace that maps nobody; not tried"
    else
        plantings+=(of_another_user)
    fi
    # The mark, and the image that a prefix made again would replace.
    mark_and_image() {
        stat -c '%F %s %a %u %Y %i' "$mark"
        cat "$mark"
        find "$prefix/.wine-run/image" -maxdepth 1 -printf '%f %i\n' | sort
    }
    for planting in "${plantings[@]}"; do
        reason=$("mark_$planting")
        before=$(mark_and_image)
        for command in "cmd.exe /c exit" --start-server; do
            # shellcheck disable=SC2086 # the command's words
            expect_refused "a mark $planting" "$prefix" $command
            [[ $err == *"its ready mark $mark $reason" ]] ||
                fail "a mark $planting, $command: refused for another reason: $err"
        done
        [ "$(mark_and_image)" = "$before" ] || fail "a mark $planting: the mark or the image changed"
        rm -f "$mark" "$case_dir/moved-mark"
        printf '%s\n' "$made" >"$mark"
        chmod 644 "$mark"
    done

    # A mark that names no folder, or another one, has the prefix made again
    # (a new still image shows it: a file left in the old one is gone), and
    # then names it.
    made_again() {  # WHAT PREFIX
        touch "$2/.wine-run/image/left-in-the-old-image"
        run_wrapper "$wine_run" --prefix "$2" cmd.exe /c echo ran
        if [ "$status" -ne 0 ] || [ "$out" != $'ran\r' ]; then
            fail "$1: status $status, output $out; stderr: $err"
        fi
        [ ! -e "$2/.wine-run/image/left-in-the-old-image" ] || fail "$1: the prefix was not made again"
        [ "$(cat "$2/.wine-run-ready")" = "wine-run prefix $(stat -c '%d %i' "$2")" ] ||
            fail "$1: the new mark does not name its prefix"
    }
    : >"$mark"
    made_again "an older wrapper's empty mark" "$prefix"
    # A copy made by other means carries a mark that names the original. It
    # is taken once the original's server has ended, as a copy taken while
    # a server writes the prefix is no prefix at all (wine-run copies from
    # its still image for that reason); once, taken sooner, its boot failed.
    copied=$case_dir/mine/copied
    prefixes+=("$copied")
    server_ends "$prefix" || fail "the prefix's server did not end"
    cp -al "$prefix" "$copied"
    made_again "a copy's mark, naming its original" "$copied"

    # The copy for a network namespace of someone else's: made again from
    # the image when its mark is changed (a file left in the old copy is
    # gone), and then named by its mark. That namespace's own copy, named by
    # its inode: run inside a user namespace, the check has a copy of its own.
    unshare -rn true 2>/dev/null || skip "no user and network namespace can be made here"
    # shellcheck disable=SC2016 # expanded by the namespace's shell
    run_wrapper unshare -rn sh -c '
        ip link set lo up && "$0" --prefix "$1" cmd.exe /c exit >/dev/null || exit
        copy=$1/.wine-run/net/$(stat -L -c %i /proc/self/ns/net)
        touch "$copy/left-in-the-old-copy" && echo changed >"$copy/.wine-run-ready" &&
            "$0" --prefix "$1" cmd.exe /c exit >/dev/null || exit
        [ ! -e "$copy/left-in-the-old-copy" ] || { echo "the copy was not made again"; exit 1; }
        mark=$(cat "$copy/.wine-run-ready") && made=$(stat -c "%d %i" "$copy") &&
            [ "$mark" = "wine-run prefix $made" ] || { echo "its new mark does not name it: $mark"; exit 1; }
    ' "$wine_run" "$prefix"
    [ "$status" -eq 0 ] || fail "a network namespace's copy with a changed mark: $out; stderr: $err"
    ;;

planted-folder)
    # The caller (uid 61500) is not root; the planter (uid 61501) owns a
    # folder where the wrapper would make one of the prefix's path. A mkdir
    # ahead of the real one on the PATH has the planter plant it just as the
    # wrapper makes it, after every check that came before.
    [ "$(id -u)" -eq 0 ] || skip "only root can act as the two other users"
    command -v setpriv >/dev/null || skip "setpriv is missing (util-linux)"
    caller=61500 planter=61501
    as() {  # UID COMMAND...
        local uid=$1
        shift
        setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$@"
    }
    # The caller's servers, from every prefix made here (an accepted planted
    # one too); their folders are in the check's own TMPDIR below.
    stop_callers_servers() {
        local made
        for made in "$case_dir"/mine/pfx "$case_dir"/tmp/*/pfx; do
            [ -e "$made/wineserver" ] || continue
            as "$caller" "$wine_run" --prefix "$made" --stop-server >/dev/null 2>&1 || true
            server_ends "$made" || true
        done
    }
    also_clean_up=stop_callers_servers
    chmod 755 "$case_dir"
    # Wine's server folders, for the users and for the check that looks for
    # their sockets: the caller's TMPDIR may be one that only root may write.
    export TMPDIR=$case_dir/wine-tmp
    mkdir -m 1777 "$TMPDIR"
    mkdir -m 755 "$case_dir/scripts"
    cp "$wine_run" "$case_dir/scripts/"
    cp -r "$source/scripts/lib" "$case_dir/scripts/"
    chmod -R a+rX "$case_dir/scripts"
    wine_run=$case_dir/scripts/wine-run
    mkdir -m 1777 "$case_dir/tmp"
    mkdir -m 755 "$case_dir/hooks"
    mkdir -m 700 "$case_dir/signals"
    chmod 700 "$HOME"
    chown "$caller:$caller" "$case_dir/signals" "$HOME"
    cat >"$case_dir/hooks/mkdir" <<'HOOK'
#!/bin/sh
# Has $PLANT_AT planted before it makes it, as mkdir would.
for last; do :; done
if [ "$last" = "$PLANT_AT" ]; then
    : >"$PLANT_SIGNAL"
    tries=0
    while [ ! -d "$PLANT_AT" ] && [ "$tries" -lt 500 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
fi
exec /bin/mkdir "$@"
HOOK
    chmod 755 "$case_dir/hooks/mkdir"
    plant_when_asked() {  # FOLDER
        local tries
        for ((tries = 0; tries < 1000; ++tries)); do
            if [ -e "$case_dir/signals/plant" ]; then
                as "$planter" mkdir -m 1777 "$1"
                return
            fi
            sleep 0.01
        done
    }
    planted_and_empty() {  # FOLDER
        [ "$(stat -c %u "$1")" = "$planter" ] || fail "$1 was never planted"
        [ -z "$(ls -A "$1")" ] || fail "the wrapper made something in the planted $1"
    }

    # Planted as the wrapper makes the path, from outside a user namespace.
    planted=$case_dir/tmp/shared
    plant_when_asked "$planted" &
    planting=$!
    wrapper=(as "$caller" env PATH="$case_dir/hooks:$PATH" PLANT_AT="$planted"
        PLANT_SIGNAL="$case_dir/signals/plant" "$wine_run")
    expect_refused "planted as the path is made" "$planted/pfx" cmd.exe /c exit
    wait "$planting"
    [[ $err == *"$planted belongs to another user (uid $planter)"* ]] ||
        fail "planted as the path is made: refused for another reason: $err"
    planted_and_empty "$planted"

    # Planted before a run in a user namespace of the caller's, which maps no
    # root: there root's folders and the planter's show as one overflow uid,
    # and no prefix is made on such a path.
    planted=$case_dir/tmp/theirs
    as "$planter" mkdir -m 1777 "$planted"
    wrapper=(as "$caller" unshare -rn -- "$wine_run")
    expect_refused "in a namespace that maps no root" "$planted/pfx" cmd.exe /c exit
    planted_and_empty "$planted"

    # A prefix made from outside runs in such a namespace all the same.
    mkdir -m 755 "$case_dir/mine"
    chown "$caller:$caller" "$case_dir/mine"
    prefix=$case_dir/mine/pfx
    status=0
    as "$caller" "$wine_run" --prefix "$prefix" cmd.exe /c exit >/dev/null 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "a prefix of the caller's own was not made: status $status"
    run_wrapper as "$caller" unshare -rn -- "$wine_run" --prefix "$prefix" cmd.exe /c echo ran
    if [ "$status" -ne 0 ] || [ "$out" != $'ran\r' ]; then
        fail "a made prefix in a namespace that maps no root: status $status, output $out; stderr: $err"
    fi

    # Root's mark in that prefix vouches for nothing: in the namespace the
    # path's root folders are then judged as the overflow uid's again, and
    # from outside the mark itself is refused, in the namespace that the
    # wrapper makes, which maps no root either.
    chown root "$prefix/.wine-run-ready"
    wrapper=(as "$caller" unshare -rn -- "$wine_run")
    expect_refused "root's mark, in a namespace that maps no root" "$prefix" cmd.exe /c exit
    [[ $err == *"belongs to a user this user namespace does not map"* ]] ||
        fail "root's mark, in a namespace that maps no root: refused for another reason: $err"
    wrapper=(as "$caller" "$wine_run")
    expect_refused "root's mark" "$prefix" cmd.exe /c exit
    [[ $err == *"its ready mark $prefix/.wine-run-ready belongs to a user this user namespace does not map"* ]] ||
        fail "root's mark: refused for another reason: $err"
    ;;

*)
    fail "no check named $check"
    ;;
esac
