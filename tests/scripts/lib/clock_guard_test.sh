#!/usr/bin/env bash
# Does the clock guard take CAP_SYS_TIME out of the bounding set by its own bit, whatever else the set lacks?
# scripts/lib/clock_guard.sh's without_clock_privilege and
# exec_without_clock_privilege, each run by root of a user namespace of the
# test's own under a bounding set first narrowed as the case says. The
# command that the guard starts must hold CAP_SYS_TIME in neither its
# bounding nor its permitted set, and its bounding set must be the one the
# guard was given, less CAP_SYS_TIME alone; a set that lacks it already,
# and CAP_SETPCAP with it (without which nothing can leave the set), is left
# as it is.
#
#   tests/scripts/lib/clock_guard_test.sh SOURCE CASE
#
# Exits 77 (a skip) where no user namespace can be made.
set -euo pipefail
source=$1 check=$2

# shellcheck source-path=SCRIPTDIR source=../prologue.sh
source "$(dirname "$0")/../prologue.sh"
unshare -r true 2>/dev/null || skip "no user namespace can be made here"
command -v setpriv >/dev/null || skip "setpriv is missing (util-linux)"

# CAP_SYS_TIME's bit, as linux/capability.h numbers it; the neighbours'
# cases catch a guard that reads the bit beside it.
sys_time=25
# name | what leaves the bounding set first (setpriv's words), or nothing
cases=(
    "whole-set|"
    "without-sys-resource|-sys_resource"
    "without-sys-tty-config|-sys_tty_config"
    "without-both-neighbours|-sys_resource,-sys_tty_config"
    "without-sys-time-nor-setpcap|-sys_time,-setpcap"
)

# What the guard's shell had, and what the command that it started holds:
# three sets as /proc shows them, one a line.
# shellcheck disable=SC2016  # expanded by that shell, not this one
guarded='source "$1/scripts/lib/clock_guard.sh"
sed -n "s/^CapBnd:[[:space:]]*//p" /proc/self/status
$2 sh -c '\''sed -n "s/^Cap\(Prm\|Bnd\):[[:space:]]*//p" /proc/self/status'\'

for row in "${cases[@]}"; do
    IFS='|' read -r name narrowed <<<"$row"
    [ "$name" = "$check" ] || continue
    narrowing=()
    [ -z "$narrowed" ] || narrowing=(setpriv --bounding-set "$narrowed" --)
    for guard in without_clock_privilege exec_without_clock_privilege; do
        status=0
        out=$(unshare -r ${narrowing[@]+"${narrowing[@]}"} bash -c "$guarded" guarded "$source" \
            "$guard" 2>&1) || status=$?
        [ $status -eq 0 ] || fail "$guard exited $status: $out"
        { read -r given && read -r permitted && read -r bounding; } <<<"$out" ||
            fail "$guard: no three sets in \"$out\""
        (((0x$permitted >> sys_time & 1) == 0)) || fail "$guard: CAP_SYS_TIME is permitted: $permitted"
        expected=$(printf '%016x' $((0x$given & ~(1 << sys_time))))
        [ "$bounding" = "$expected" ] ||
            fail "$guard: given the bounding set $given, the command had $bounding, not $expected"
        echo "$guard: $given -> $bounding"
    done
    exit 0
done
fail "no such case"
