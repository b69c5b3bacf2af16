#!/usr/bin/env bash
# Does each get- script remake or refuse a changed file in its cache, rather than run it?
# A script that runs a program from a Debian package it keeps in the build
# tree (scripts/get-chronyd, get-qemu-user, get-systemd-analyze) must run only
# what apt's index vouches for. Each check plants a changed file in the
# script's cache and sees it remade or refused:
#
#   tests/scripts/lib/debian_package_test.sh CHECK SOURCE WORK [BUILD]
#     chronyd | qemu-user | systemd-analyze   the script's cache, in turn:
#       tree      the unpacked program changed, a file planted beside it:
#                 unpacked anew from the cached .deb, with nothing fetched
#       deb       the cached .deb changed, an old version beside it: both go,
#                 and the index's file is fetched again
#       download  the archive serves a changed file: refused, and kept nowhere
#
# The archive is a stand-in apt-get on PATH that serves the packages from
# WORK/archive, which the real apt-get fills once (through the checks under
# test, from BUILD's own caches where they hold the packages); apt's index
# is the machine's own. Exits 77 (a skip) when apt's index lists none of them,
# or when that first fetch cannot reach Debian's archive (label "network").
set -euo pipefail
check=$1 source=$2 work=$3 build=${4:-}
# shellcheck source=../../../scripts/lib/debian_package.sh
source "$source/scripts/lib/debian_package.sh"

# shellcheck source-path=SCRIPTDIR source=../prologue.sh
source "$(dirname "$0")/../prologue.sh"

# Each script: its cache folder, its packages, and the file it runs, as the
# cache and the first package hold it.
case $check in
chronyd) folder=chrony packages=(chrony) runs=usr/sbin/chronyd member=./usr/sbin/chronyd ;;
qemu-user)
    folder=qemu packages=(qemu-user-static) runs=usr/bin/qemu-arm-static
    member=./usr/bin/qemu-arm-static
    ;;
systemd-analyze)
    folder=systemd packages=(systemd libsystemd-shared) runs=root/usr/bin/systemd-analyze
    member=./usr/bin/systemd-analyze
    ;;
*) echo "usage: tests/scripts/lib/debian_package_test.sh chronyd|qemu-user|systemd-analyze SOURCE WORK [BUILD]" >&2; exit 2 ;;
esac
script=$source/scripts/get-$check
mkdir -p "$work/$check/archive" "$work/$check/bin"
work=$(cd "$work/$check" && pwd)
apt_get=$(command -v apt-get)

for package in "${packages[@]}"; do
    apt-get download --print-uris -q "$package" 2>/dev/null | grep -q "SHA256:" ||
        skip "apt's index lists no $package (apt-get update?)"
    for cached in "$build/$folder"/"${package}"_*.deb; do
        [ -f "$cached" ] && [ ! -e "$work/archive/${cached##*/}" ] || continue
        cp "$cached" "$work/archive/"
    done
    status=0
    said=$(debian_package_fetch "$work/archive" "$package" 2>&1 >/dev/null) || status=$?
    case $status in
    0) ;;
    2) skip "the archive's $package is needed, and not in $build/$folder: $said" ;;
    *) fail "the real apt-get could not fetch $package ($status): $said" ;;
    esac
done

# The stand-in: apt-get as it is, but for a download, served from
# $served (the archive, or a folder of changed copies) and logged.
cat >"$work/bin/apt-get" <<STANDIN
#!/usr/bin/env bash
set -euo pipefail
case "\$*" in
*--print-uris*) exec "$apt_get" "\$@" ;;
download\ *)
    file=\$("$apt_get" download --print-uris -q "\${@: -1}" | cut -d' ' -f2)
    echo "\$file" >>"$work/downloads"
    cp "\$served/\$file" .
    ;;
*) echo "apt-get \$*: not in this test" >&2; exit 100 ;;
esac
STANDIN
chmod +x "$work/bin/apt-get"

# Runs the script with the stand-in; sets out and status.
run() {
    : >"$work/downloads"
    status=0
    out=$(PATH=$path served=$served "$script" "$work/build" 2>&1) || status=$?
}
# systemd-analyze does nothing where the machine has its own: out of sight,
# on a PATH of links to every other command.
path=$work/bin:$PATH
if [ "$check" = systemd-analyze ] && command -v systemd-analyze >/dev/null; then
    rm -rf "$work/path"
    mkdir -p "$work/path"
    IFS=: read -ra dirs <<<"$PATH"
    for dir in "${dirs[@]}"; do
        for command in "$dir"/*; do
            name=${command##*/}
            [ "$name" != systemd-analyze ] && [ -x "$command" ] && [ ! -e "$work/path/$name" ] ||
                continue
            ln -s "$command" "$work/path/$name"
        done
    done
    path=$work/bin:$work/path
fi
cache=$work/build/$folder
served=$work/archive
the_package() {  # the first package's file in the cache, exactly one
    local debs=("$cache/${packages[0]}"_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one ${packages[0]} .deb in $cache: ${debs[*]}"
    echo "${debs[0]}"
}
expect_downloads() {  # COUNT
    [ "$(wc -l <"$work/downloads")" -eq "$1" ] ||
        fail "expected $1 download(s), saw: $(tr '\n' ' ' <"$work/downloads")"
}
expect_as_archived() {
    local deb
    deb=$(the_package)
    cmp -s "$deb" "$work/archive/${deb##*/}" || fail "$deb is not the index's file"
    # The index's file is the same each time: its member is taken out once
    # (for qemu's 62 MB, seconds of xz).
    [ -f "$work/member" ] || dpkg-deb --fsys-tarfile "$deb" | tar -xO "$member" >"$work/member"
    cmp -s "$work/member" "$cache/$runs" || fail "$cache/$runs is not the package's"
}

rm -rf "$work/build" "$work/member"
run
[ "$status" -eq 0 ] || fail "the first run failed ($status): $out"
expect_downloads ${#packages[@]}
expect_as_archived

# tree
echo planted >>"$cache/$runs"
echo planted >"$(dirname "$cache/$runs")/planted"
run
[ "$status" -eq 0 ] || fail "tree: the run failed ($status): $out"
expect_downloads 0
expect_as_archived
[ ! -e "$(dirname "$cache/$runs")/planted" ] || fail "tree: the planted file stayed"

# deb
deb=$(the_package)
echo planted >>"$deb"
old=$cache/${packages[0]}_0.1_${deb##*_}
cp "$deb" "$old"
run
[ "$status" -eq 0 ] || fail "deb: the run failed ($status): $out"
expect_downloads 1
[ ! -e "$old" ] || fail "deb: the old version stayed"
expect_as_archived

# download
rm -f "$deb"
mkdir -p "$work/changed"
cp "$work/archive/${deb##*/}" "$work/changed/"
echo planted >>"$work/changed/${deb##*/}"
served=$work/changed
run
[ "$status" -ne 0 ] || fail "download: a changed download was taken: $out"
grep -q "is not the file that apt's index lists" <<<"$out" || fail "download: no refusal said: $out"
expect_downloads 1
if grep -rlq --include='*.deb' planted "$work/build" 2>/dev/null ||
    [ -n "$(find "$work/build" -name "${deb##*/}")" ]; then
    fail "download: the changed file was kept"
fi
echo "$check: a changed program, .deb and download are each remade or refused"
