# shellcheck shell=bash
# ctest with one of CMakePresets.json's test presets, on a tree in any
# folder (scripts/test's stages, scripts/test-cross):
#
#   test_preset PRESET TREE [CTEST-OPTION...]
#
# ctest reads the presets from the folder it starts in: it starts in the
# source folder that holds this file, and --test-dir names the tree, which
# only a preset that names no folder of its own lets through (stage-*,
# daemon). Through the presets a failing test shows its output, and a tree
# without tests fails, where ctest alone passes it ("No tests were found!!!",
# status 0). As many tests run at once as this machine has processors.

test_preset() {  # PRESET TREE [CTEST-OPTION...]
    local preset=$1 tree source
    tree=$(cd "$2" && pwd) || fail "no build tree $2"
    shift 2
    source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    (cd "$source" && ctest --preset "$preset" --test-dir "$tree" -j "$(nproc)" "$@")
}
