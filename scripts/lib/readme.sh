# shellcheck shell=bash
# Sourced by the checks that run the README's commands as a user would copy
# them (tests/package/package_test.sh, scripts/bare-root-test).
#
#   readme_install_block README   prints the first sh block under "## Install"
#   readme_users_part README      prints what an install ships of it: all
#                                 before "## Working on timeprobe", as
#                                 cmake/packaging.cmake cuts it

readme_install_block() {
    awk '/^## Install$/ { section = 1; next }
        section && /^## / { exit }
        section && /^```sh$/ { inside = 1; next }
        inside && /^```$/ { exit }
        inside { print }' "$1"
}

readme_users_part() {
    awk '/^## Working on timeprobe$/ { exit } { print }' "$1"
}
