#!/usr/bin/env bash
# Is the README that the .deb ships a page for users, with nothing in it
# that leads nowhere once installed? It must be README.md's part for users
# (what cmake --install ships too), hold no section for whoever works on
# timeprobe, and link only to the web or to its own headings: the source's
# docs/, scripts/ and doc/ are in no package.
#
#   user_page_test.sh SOURCE_DIR WORK
set -euo pipefail
source=$1
work=$2

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
command -v dpkg-deb >/dev/null || { echo "skipped: dpkg-deb is not installed (dpkg)"; exit 77; }
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/readme.sh
source "$source/scripts/lib/readme.sh"

debs=("$work"/package/packages/timeprobe_*_amd64.deb)
[ -e "${debs[0]}" ] || fail "no .deb in $work/package/packages: run the package build first"
page=$(dpkg-deb --fsys-tarfile "${debs[0]}" | tar -xO ./usr/share/doc/timeprobe/README.md.gz | gzip -dc)
[ "$page" = "$(readme_users_part "$source/README.md")" ] ||
    fail "the .deb's README is not README.md's part for users"
grep -q '^## Install$' <<<"$page" || fail "the .deb's README has no Install section"

# The sections for developers, and the folders of the source, by name.
if grep -nE '^#+ Working on|scripts/test|(^|[^a-z/])docs/' <<<"$page"; then
    fail "the .deb's README speaks of the source's development (above)"
fi

# Every link: to the web, or to a heading of the page by its anchor
# (lower case, spaces as hyphens, other punctuation dropped).
anchors=$(sed -n 's/^#\+ //p' <<<"$page" | tr '[:upper:]' '[:lower:]' |
    sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g')
dead=0
while IFS= read -r target; do
    case $target in
    http://* | https://*) ;;
    '#'*) grep -qxF -- "${target#\#}" <<<"$anchors" || { echo "no heading for $target" >&2; dead=1; } ;;
    *) echo "a link into the source: $target" >&2; dead=1 ;;
    esac
done < <(grep -oE '\]\([^)]*\)' <<<"$page" | sed -E 's/^\]\((.*)\)$/\1/')
[ $dead -eq 0 ] || fail "the .deb's README has links that lead nowhere once installed"
echo "the .deb's README is the users' part, with no dead link"
