# shellcheck shell=bash
# What every shell test of scripts/ shares: how it ends, and a scratch
# folder. Sourced from the test's own folder under tests/scripts/ (laid out
# as scripts/ and scripts/lib/ are), after the libraries of scripts/lib/
# that the test sources, whose fail (script.sh's) and exit trap it replaces:
#
#   source "$(dirname "$0")/prologue.sh"      (tests/scripts/)
#   source "$(dirname "$0")/../prologue.sh"   (tests/scripts/lib/)
#
# A test ends as CTest reads it (SKIP_RETURN_CODE 77):
#
#   0    passed
#   1    failed: fail WHY... says "FAILED: CHECK: WHY" on standard error
#   77   skipped: skip WHY... says "skipped: WHY" on standard output, the
#        line that scripts/test's list of skipped tests gives as the reason
#
# CHECK is the variable check, the case that the test was asked to run, when
# it is set. $scratch_folder is a folder of the test's own, made here and
# removed on exit however the test ends, after the functions that on_exit
# names, in the order they were named (a test's own clean-up: a server to
# stop, a folder made elsewhere).
set -euo pipefail

fail() {  # WHY...
    echo "FAILED: ${check:+$check: }$*" >&2
    exit 1
}

skip() {  # WHY...
    echo "skipped: $*"
    exit 77
}

exit_steps=()
on_exit() {  # FUNCTION
    exit_steps+=("$1")
}

scratch_folder=$(mktemp -d)
end_the_test() {
    local status=$? step
    for step in ${exit_steps[@]+"${exit_steps[@]}"}; do
        "$step" || true
    done
    rm -rf "$scratch_folder"
    exit "$status"
}
trap end_the_test EXIT
