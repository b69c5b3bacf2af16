# shellcheck shell=bash
# Sourced by what has another user build in a folder that root makes for it
# (scripts/test's nobody stage, tests/package/package_test.sh's reproducible
# check):
#
#   temporary_folder_for USER   prints the folder to make USER's folders in:
#                               $TMPDIR (/tmp where it is unset) where USER
#                               may enter and write it, else /tmp
#
# Root's TMPDIR may be a folder of root's alone (mode 700), and the build
# tree may lie in root's home, which others may not enter either; a folder
# made there would be out of the user's reach.
temporary_folder_for() {  # USER
    local folder=${TMPDIR:-/tmp}
    if setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups test -w "$folder" -a -x "$folder"; then
        echo "$folder"
    else
        echo /tmp
    fi
}
