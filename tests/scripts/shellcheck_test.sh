#!/usr/bin/env bash
# Does Debian's shellcheck find nothing to warn of in the scripts and the shell tests?
# The scripts' "# shellcheck" directives mean something only where shellcheck
# runs: this runs it as they assume (-x, a file's sources looked up beside it
# or from the source folder), over every shell file of scripts/, tests/ and
# .ci/ (a *.sh, or a file whose first line starts a shell or names one):
#
#   tests/scripts/shellcheck_test.sh CHECK SOURCE
#     tree     SOURCE's files: no warning or error (notes are advice and
#              pass), every file they source followed (a source not
#              found leaves the names it defines unchecked), and every
#              "disable=" directive saying why after its codes, as
#              `disable=SC2086 # one package a word` does
#     planted  a file with each of those faults: each is found, so
#              that the tree's check cannot pass for finding nothing
#
# Exits 77 (a skip) where shellcheck is not installed.
set -euo pipefail
check=$1 source=$2

# shellcheck source-path=SCRIPTDIR source=prologue.sh
source "$(dirname "$0")/prologue.sh"
command -v shellcheck >/dev/null || skip "shellcheck is not installed"

# Every shell file under FOLDER..., relative to the current folder.
shell_files() {  # FOLDER...
    local file first
    while IFS= read -r -d '' file; do
        first=""
        IFS= read -r first <"$file" || true
        if [[ $file == *.sh ]] || [[ $first =~ ^#!.*(/|env\ |busybox\ )(ba|da)?sh( |$) ]] ||
            [[ $first =~ ^#\ shellcheck\ shell= ]]; then
            echo "$file"
        fi
    done < <(find "$@" -type f -print0 | LC_ALL=C sort -z)
}
# What shellcheck warns of, and the sources it cannot follow (its note
# SC1091, which no severity setting turns into a warning).
warnings() {  # FILE...
    shellcheck -x -P SCRIPTDIR -S warning -f gcc "$@" || true
}
unfollowed_sources() {  # FILE...
    shellcheck -x -P SCRIPTDIR -i SC1091 -f gcc "$@" || true
}
# The "disable=" directives with no reason after their codes.
unexplained_directives() {  # FILE...
    grep -nE '^[[:space:]]*#[[:space:]]*shellcheck[[:space:]].*disable=' "$@" |
        grep -vE 'disable=[A-Z0-9,]+[[:space:]]+#[[:space:]]*[^[:space:]]' || true
}

# Each kind of fault in FILE..., under its heading; fails when there is one.
lint() {  # FILE...
    local found=0 kind out
    for kind in warnings unfollowed_sources unexplained_directives; do
        out=$("$kind" "$@")
        [ -n "$out" ] || continue
        printf '%s:\n%s\n' "${kind//_/ }" "$out" >&2
        found=1
    done
    return $found
}

case $check in
tree)
    cd "$source"
    folders=(scripts tests)
    [ ! -d .ci ] || folders+=(.ci)
    mapfile -t files < <(shell_files "${folders[@]}")
    # The files it must find, whatever else there is: a script, a library
    # of the scripts, a shell test.
    for expected in scripts/test scripts/lib/script.sh tests/scripts/shellcheck_test.sh; do
        printf '%s\n' "${files[@]}" | grep -qxF "$expected" ||
            fail "did not find $expected among the shell files"
    done
    lint "${files[@]}" || fail "shellcheck -x found the faults above"
    echo "${#files[@]} shell files, none with a fault"
    ;;
planted)
    work=$scratch_folder
    mkdir -p "$work/lib"
    # A warning (SC2206), a source that is not there, a directive without
    # its reason; and a library beside it that is followed. (Each @ is a
    # directive's start, written so that this file holds no such directive.)
    sed 's/^@/# shellcheck/' >"$work/faulty" <<'EOF'
#!/usr/bin/env bash
@ source=lib/missing.sh
source "$1/lib/missing.sh"
@ source=lib/present.sh
source "$1/lib/present.sh"
words=($2)
@ disable=SC2086
echo ${words[0]}
EOF
    echo '@ shell=bash' | sed 's/^@/# shellcheck/' >"$work/lib/present.sh"
    cd "$work"
    [ "$(shell_files .)" = "$(printf '%s\n' ./faulty ./lib/present.sh)" ] ||
        fail "found as shell files: $(shell_files . | paste -sd' ')"
    for kind in warnings unfollowed_sources unexplained_directives; do
        out=$("$kind" faulty)
        case $kind in
        warnings) expected="faulty:6:[0-9]+: warning: .*\[SC2206\]" ;;
        unfollowed_sources) expected="faulty:3:[0-9]+: note: Not following: lib/missing.sh.*\[SC1091\]" ;;
        unexplained_directives) expected="^7:# shellcheck disable=SC2086$" ;;
        esac
        grep -qE "$expected" <<<"$out" || fail "$kind: not /$expected/ but: $out"
        [ "$(wc -l <<<"$out")" -eq 1 ] || fail "$kind: more than the planted fault: $out"
    done
    ! lint faulty 2>/dev/null || fail "lint passed a file with three faults"
    echo "each planted fault found"
    ;;
*) echo "usage: tests/scripts/shellcheck_test.sh tree|planted SOURCE" >&2; exit 2 ;;
esac
