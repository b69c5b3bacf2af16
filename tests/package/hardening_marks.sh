# shellcheck shell=bash
# The hardening marks of the packaged programs, for package_test.sh's
# "marks" check (sourced; it gives fail, need, the_deb and deb_arches).
#
# A control-flow flag marks each object that the compiler makes, but the
# linker keeps a mark in the program only when every object linked in has
# it, and the loader and the kernel act on the program's mark alone. So what
# the documents claim for a build is held to the program itself: the one
# place that claims marks is the table of marks, whose header is
#
#   | build | compiled with | marks in the linked program | why |
#
# in README.md or a page under docs/; its third column names the marks
# (IBT, SHSTK, BTI, PAC) or says "none", and readelf -n must show exactly
# those in that build's packaged program. A mark named anywhere else in the
# documents or the man page is a claim that no test reads, and fails.

# The documents that a user or a developer reads.
claim_files() {  # SOURCE_DIR
    echo "$1/README.md"
    echo "$1/doc/timeprobe.1"
    [ ! -d "$1/docs" ] || find "$1/docs" -name '*.md' | sort
}

# "row ARCH MARK..." for each row of each table of marks (MARK: none, or the
# marks), and "outside FILE:LINE: TEXT" for each line outside the tables
# that names a mark or the protection that one turns on (indirect branch
# tracking names a branch target).
read_claims() {  # SOURCE_DIR
    local file
    while read -r file; do
        awk -v file="$file" '
            function trim(s) { gsub(/^[ \t`]+|[ \t`]+$/, "", s); return s }
            /^\| *build *\| *compiled with *\| *marks in the linked program *\|/ { table = 1; next }
            table && /^\|/ {
                split($0, cell, "|")
                if (trim(cell[2]) ~ /^[-:]+$/) next
                marks = trim(cell[4])
                gsub(/ *, */, " ", marks)
                print "row", trim(cell[2]), marks
                next
            }
            { table = 0 }
            # A phrase may be broken over two lines: the previous line'"'"'s
            # last word is read with this one.
            /(^|[^A-Za-z0-9_])(CET|IBT|SHSTK|BTI|PAC)([^A-Za-z0-9_]|$)/ ||
                (last " " tolower($0)) ~ /shadow stack|branch target|pointer authentication/ {
                print "outside " file ":" FNR ": " $0
            }
            { words = split(tolower($0), word, " "); last = words ? word[words] : "" }' "$file"
    done < <(claim_files "$1")
}

# The marks in a program's property note, sorted, on one line ("none" for
# no mark): x86's IBT and SHSTK, arm64's BTI and PAC.
linked_marks() {  # PROGRAM
    local marks
    # Without -W readelf gives each property a line of its own.
    marks=$(readelf -n "$1" | sed -nE 's/.*(x86|AArch64) feature: //p' | tr ',' '\n' |
        tr -d ' \t' | grep -E '^[A-Z0-9_]+$' | sort | tr '\n' ' ' || true)
    marks=${marks% }
    echo "${marks:-none}"
}

check_hardening_marks() {  # SOURCE_DIR WORK
    local claims outside arch machine claimed program linked extract
    claims=$(read_claims "$1")
    outside=$(grep '^outside ' <<<"$claims" | cut -d' ' -f2- || true)
    [ -z "$outside" ] ||
        fail "a mark is named outside the table of marks, where no test holds it:"$'\n'"$outside"
    claims=$(grep '^row ' <<<"$claims" || true)
    [ -n "$claims" ] || fail "no table of marks in README.md or docs/"
    while read -r arch machine; do
        [ "$(awk -v a="$arch" '$2 == a' <<<"$claims" | wc -l)" -eq 1 ] ||
            fail "the table of marks has no single row for $arch"
        claimed=$(awk -v a="$arch" '$2 == a { $1 = $2 = ""; print }' <<<"$claims" |
            tr ' ' '\n' | grep . | sort | tr '\n' ' ' | sed 's/ $//')
        [[ $claimed =~ ^(none|((IBT|SHSTK|BTI|PAC)( |$))+)$ ]] ||
            fail "the table of marks claims '$claimed' for $arch: none, or IBT, SHSTK, BTI, PAC"
        extract=$2/marks-$arch
        rm -rf "$extract"
        dpkg-deb -x "$(the_deb "$arch")" "$extract"
        program=$extract/usr/bin/timeprobe
        linked=$(linked_marks "$program")
        [ "$linked" = "$claimed" ] ||
            fail "the $arch program ($machine) carries the marks '$linked'; the table claims '$claimed'"
        # The arm64 row says that the program's own functions sign their
        # return addresses, which needs no mark. Debian's start files,
        # libgcc and libstdc++.a hold no signing instruction, so one in the
        # program is ours: a build that lost the flag has none.
        if [ "$arch" = arm64 ]; then
            need aarch64-linux-gnu-objdump "Debian's binutils-aarch64-linux-gnu"
            [ "$(aarch64-linux-gnu-objdump -d "$program" | grep -cE '\s(paciasp|pacibsp)$' || true)" \
                -gt 0 ] || fail "the arm64 program signs no return address"
        fi
        echo "$arch: $linked, as claimed"
    done < <(deb_arches)
}
