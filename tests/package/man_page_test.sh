#!/usr/bin/env bash
# Does the man page render cleanly and say what the README says?
# The man page is the reference, and the README gives a few of its facts
# for a minute's read: the man page renders without a warning and says what
# the README's tables, its example and the commands and lines it quotes say,
# and where to find the version.
#
#   man_page_test.sh SOURCE_DIR
set -euo pipefail
source=$1
page=$source/doc/timeprobe.1
command -v groff >/dev/null || { echo "skipped: groff is not installed (groff-base)"; exit 77; }

warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    echo "$warnings" >&2
    echo "FAILED: groff warns about doc/timeprobe.1" >&2
    exit 1
fi

# The version in its title is the project's.
version=$(sed -nE 's/^project\(timeprobe VERSION ([0-9.]+) .*/\1/p' "$source/CMakeLists.txt")
title=$(grep -m1 '^\.TH ' "$page")
if [[ $title != *"\"timeprobe $version\""* ]]; then
    echo "FAILED: the man page's title ($title) is not of version $version" >&2
    exit 1
fi

# One paragraph a line, spaces squeezed, so that a phrase is found whatever
# its line breaks in the source.
rendered=$(groff -man -Tascii -rLL=5000n -P-cbou "$page" | tr -s ' ')

# Where a user finds the version, since no option prints it, and the time
# services it tells a user to stop first: in the page, and in SEE ALSO.
for phrase in 'dpkg-query -W timeprobe' "timeprobe.exe's Properties"; do
    grep -qF -- "$phrase" <<<"$rendered" ||
        { echo "FAILED: the man page does not say: $phrase" >&2; exit 1; }
    grep -qF -- "$phrase" "$source/README.md" ||
        { echo "FAILED: the README does not say: $phrase" >&2; exit 1; }
done
see_also=$(sed -n '/^SEE ALSO/,$p' <<<"$rendered")
for service in 'systemd-timesyncd(8)' 'chronyd(8)'; do
    grep -qF -- "$service" <<<"$see_also" ||
        { echo "FAILED: SEE ALSO does not name $service" >&2; exit 1; }
done

# The README's sections that the man page also gives.
shared=$(awk '
    /^#/ { keep = ($0 ~ /^## (Example|Exit status|Error numbers)$/) }
    keep' "$source/README.md")
for heading in Example 'Exit status' 'Error numbers'; do
    grep -qx "## $heading" <<<"$shared" ||
        { echo "FAILED: the README has no section \"$heading\"" >&2; exit 1; }
done

# The example's report, line by line.
report=$(awk '/^```$/ { inside = !inside; next } inside && !/^\$ / { print }' <<<"$shared" |
    tr -s ' ' | sed 's/^ //')
[ "$(wc -l <<<"$report")" -eq 10 ] || { echo "FAILED: the README's example report was not found" >&2; exit 1; }
flush=$(awk '{ sub(/^ +/, ""); print }' <<<"$rendered")
while IFS= read -r line; do
    grep -qxF -- "$line" <<<"$flush" ||
        { echo "FAILED: the man page does not show the README's line: $line" >&2; exit 1; }
done <<<"$report"

# The rows of the README's tables, one cell a line, and the commands and
# lines that its prose quotes.
cells=$(awk '
    /^\| / && !/^\|---/ && !/^\| (status|N) \|/ {
        n = split($0, cell, / \| /)
        for (i = 1; i <= n; ++i) { sub(/^\| /, "", cell[i]); sub(/ \|$/, "", cell[i]); print cell[i] }
    }' <<<"$shared")
[ "$(wc -l <<<"$cells")" -ge 20 ] || { echo "FAILED: the README's tables were not found whole" >&2; exit 1; }
# shellcheck disable=SC2016  # backquotes, as markdown writes them
quoted=$(awk '/^```/ { inside = !inside; next } !inside && !/^\| /' <<<"$shared" |
    grep -o '`[^`]*`' | tr -d '`')
cells+=$'\n'$quoted

missing=0
while IFS= read -r cell; do
    # A cell that quotes program lines: each quoted line on its own.
    if [[ $cell == \`* ]]; then
        # shellcheck disable=SC2016  # backquotes, as markdown writes them
        phrases=$(grep -o '`[^`]*`' <<<"$cell" | tr -d '`')
    else
        phrases=$(tr -d '`' <<<"$cell")
    fi
    while IFS= read -r phrase; do
        if ! grep -qiF -- "$phrase" <<<"$rendered"; then
            echo "the man page does not say: $phrase" >&2
            missing=1
        fi
    done <<<"$phrases"
done <<<"$cells"
[ $missing -eq 0 ] || { echo "FAILED: the man page and the README differ" >&2; exit 1; }

# The Windows read-me means by its error numbers what the man page does, and
# reads the exit status and sets a far-off clock with the man page's words.
windows=$source/doc/README-Windows.txt.in
meanings=$(awk '/^Error numbers$/ { keep = 1; next }
    keep && /^    [0-9]/ { sub(/^ +[0-9][0-9, ]*[0-9] +/, ""); print }' "$windows")
[ "$(wc -l <<<"$meanings")" -ge 10 ] ||
    { echo "FAILED: the Windows read-me's error numbers were not found" >&2; exit 1; }
while IFS= read -r meaning; do
    grep -qF -- "$meaning" <<<"$rendered" ||
        { echo "FAILED: the man page does not say, as the Windows read-me does: $meaning" >&2; exit 1; }
done <<<"$meanings"
for phrase in '%ERRORLEVEL%' "\$LASTEXITCODE" "Set-Date ([datetime]::Parse('2026-12-22T01:01:34Z'))"; do
    grep -qF -- "$phrase" <<<"$rendered" ||
        { echo "FAILED: the man page does not say: $phrase" >&2; exit 1; }
    grep -qF -- "$phrase" "$windows" ||
        { echo "FAILED: the Windows read-me does not say: $phrase" >&2; exit 1; }
done
