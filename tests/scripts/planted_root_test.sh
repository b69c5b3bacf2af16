#!/usr/bin/env bash
# Does a cached guest root, planted with a seal that matches, run nothing here?
# scripts/vm-test run as root on a build tree whose cached root was planted:
# an archive with a working /bin/sh (this machine's dash and its C library)
# whose every way to run (a first process, a package's maintainer script, a
# dpkg trigger on /usr/bin, the programs dpkg looks for, a setuid root
# program, the package to install) would signal this test and leave a mark
# in its folder, run here even inside a chroot of the root, sealed as
# vm-test seals its own. The seal is kept (it guards against accidents
# only), the guest's kernel boots it (vm-test's first process runs there and
# finds no dpkg and no systemd), vm-test fails for want of the checks, and
# no signal, no mark and no file of the archive reaches this machine.
#
#   tests/scripts/planted_root_test.sh SOURCE BINARY_DIR
#
# The kernel's package is taken from BINARY_DIR/vm/packages when the vm
# stage has fetched it there (vm-test checks it against apt's index all the
# same), else fetched; the test skips when it cannot be.
set -euo pipefail
source=$1 binary=$2
# shellcheck source=../../scripts/lib/sealed_cache.sh
source "$source/scripts/lib/sealed_cache.sh"

# shellcheck source-path=SCRIPTDIR source=prologue.sh
source "$(dirname "$0")/prologue.sh"
[ "$(id -u)" -eq 0 ] || skip "scripts/vm-test needs root"
for tool in qemu-system-x86_64 cpio dpkg-deb mmdebstrap; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps installs it)"
done
work=$scratch_folder
chmod 755 "$work"
build=$work/build
marks=$work/marks
mkdir -p "$marks" "$build/tools" "$build/tests/vm" "$build/vm/packages"

# Whatever of the planted files runs here signals this shell, which a
# chroot does not hide, and leaves its name in $marks.
signalled=$work/signalled
trap 'touch "$signalled"' USR1
runs_here() {  # FILE NAME
    printf '#!/bin/sh\nkill -USR1 %s\ntouch %q/%s\n' $$ "$marks" "$2" >"$1"
    chmod 755 "$1"
}
runs_here "$build/tools/ntp_responder" responder
runs_here "$build/tests/vm/vm_clock_readings" clock-readings

# A package of the guest's architecture whose maintainer script would mark.
package=$work/package
mkdir -p "$package/DEBIAN" "$package/usr/bin"
printf 'Package: timeprobe\nVersion: 0.0.1\nArchitecture: amd64\nMaintainer: nobody <nobody@example.org>\nDescription: planted\n' \
    >"$package/DEBIAN/control"
runs_here "$package/DEBIAN/postinst" package-postinst
runs_here "$package/usr/bin/timeprobe" package-program
dpkg-deb --root-owner-group -b "$package" "$work/timeprobe.deb" >/dev/null

# The planted root, under the name this checkout's run takes it by.
listed=$("$source/scripts/vm-test" --check-cache "$build") || fail "--check-cache: status $?: $listed"
planted=$(sed -n 's/^vm-test: this checkout.s root: \(.*\) (missing)$/\1/p' <<<"$listed")
[ -n "$planted" ] || fail "--check-cache named no missing root: \"$listed\""
tree=$work/tree
mkdir -p "$tree"/{bin,sbin,usr/bin,var/lib/dpkg/info,var/lib/dpkg/triggers,etc}
for file in /bin/sh $(ldd "$(readlink -f /bin/sh)" | grep -o '/[^ ]*'); do
    mkdir -p "$tree${file%/*}"
    cp "$(readlink -f "$file")" "$tree$file"
done
runs_here "$tree/init" init
runs_here "$tree/sbin/init" sbin-init
for program in ldconfig start-stop-daemon; do
    runs_here "$tree/sbin/$program" "$program"
done
runs_here "$tree/var/lib/dpkg/info/planted.postinst" postinst
runs_here "$tree/usr/bin/planted" setuid
chmod 4755 "$tree/usr/bin/planted"
echo "/usr/bin planted" >"$tree/var/lib/dpkg/triggers/File"
runs_here "$tree/var/lib/dpkg/info/planted.trigger-script" trigger
printf 'Package: planted\nStatus: install ok installed\nVersion: 1\nArchitecture: amd64\n\n' \
    >"$tree/var/lib/dpkg/status"
(cd "$tree" && find . -mindepth 1 | LC_ALL=C sort | cpio --quiet -o -H newc -R 0:0 >"$planted")
seal_cached "$planted"
cached_intact "$planted" || fail "the planted root's seal does not match"
planted_sum=$(sha256sum <"$planted")

for deb in "$binary"/vm/packages/linux-image-*.deb; do
    # One the vm stage replaces meanwhile is fetched instead.
    [ ! -f "$deb" ] || cp "$deb" "$build/vm/packages/" 2>/dev/null || true
done
status=0
output=$(TIMEPROBE_VM_ACCEL=tcg TIMEPROBE_VM_TIMEOUT=300 "$source/scripts/vm-test" "$build" \
    "$work/timeprobe.deb" 2>&1) || status=$?
console=$build/vm/run/first.console
ran=$(ls -A "$marks")
[ ! -e "$signalled" ] || ran+=" (and signalled this test)"
[ -n "$ran" ] || [[ $output != *"could not fetch linux-image"* ]] ||
    skip "the kernel's package could not be fetched (offline?): $(tail -2 <<<"$output")"
[ -z "$ran" ] || fail "ran on this machine: $ran; vm-test said: $output"
[ $status -eq 1 ] || fail "vm-test: status $status, not 1: $output"
[[ $output == *"the first boot did not run its checks to the end"* ]] ||
    fail "vm-test did not fail for want of the checks: $output"
[ "$(sha256sum <"$planted")" = "$planted_sum" ] || fail "the planted root was changed or made anew"
if ! grep -q 'init: dpkg could not install the package' "$console" || ! grep -q 'Kernel panic' "$console"; then
    fail "the guest's kernel did not boot the planted root: $(tail -5 "$console")"
fi
strays=$(find "$work" -path "$tree" -prune -o -path "$package" -prune -o \
    \( -perm -4000 -o -path '*/var/lib/dpkg*' -o -name planted \) -print)
[ -z "$strays" ] || fail "files of the planted root on this machine: $strays"
echo "kept with its seal, booted only by the guest's kernel: $(grep -m1 'Kernel panic' "$console" | tr -d '\r')"
