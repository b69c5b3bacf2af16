# shellcheck shell=bash
# Sourced by the scripts that boot a test guest twice (scripts/vm-test): takes
# the files that a guest's first boot hands on to its next, a gzipped tar
# that the guest wrote as root, onto this machine as plain files.
#
# Whatever runs as root in the guest writes that archive: a fault there, or a
# stale or planted cached root. So nothing of it is unpacked until every
# entry has passed, as the archive's own listing shows it:
#
#   - a folder, a regular file or a symbolic link: no device node, fifo or
#     hard link;
#   - a name the caller asked for, relative, without "..", of the
#     characters that unit names and our files have, and not inside a link;
#   - no setuid, setgid or sticky bit;
#   - a link only to some "../" and then names, which stays inside the
#     folder (so that what it names is the guest's, never this machine's);
#   - no more than guest_state_limit bytes in all.
#
# The unpack keeps no owner (the files are the invoking user's) and no mode
# bit but the permissions, less the umask.
#
#   unpack_guest_state ARCHIVE FOLDER PATTERN...
#       unpacks ARCHIVE into FOLDER, a new folder of mode 700 made here,
#       when every entry passes and its name matches a PATTERN (a bash
#       pattern whose "*" stays within one level: "etc/x/*.service");
#       otherwise says which entry is refused and why, on stderr, unpacks
#       nothing and returns 1. FOLDER is the caller's to remove.

guest_state_limit=$((1024 * 1024))

# Refuses the entry NAME for WHY; the caller returns its status.
guest_state_refuse() {  # NAME WHY
    echo "guest state: refused \"$1\": $2; nothing unpacked" >&2
    return 1
}

# Whether NAME matches one of the patterns, each "*" within one level.
guest_state_wanted() {  # NAME PATTERN...
    local name=$1 pattern
    shift
    for pattern in "$@"; do
        # shellcheck disable=SC2053 # the pattern is a pattern
        [[ $name == $pattern ]] && [ "${name//[^\/]/}" = "${pattern//[^\/]/}" ] && return 0
    done
    return 1
}

# Whether TARGET, some "../" and then names, stays inside the unpack's
# folder from the folder of the link LINK: whether it climbs no more levels
# than LINK lies deep. The folders that the "../" climb are the archive's own
# (no name lies inside a link), and the names lead downward from there, or
# through other links to where those lead, inside too.
guest_state_inside() {  # LINK TARGET
    local depth=${1//[^\/]/} target=$2 climbs=0
    while [[ $target == ../* ]]; do
        target=${target#../}
        climbs=$((climbs + 1))
    done
    [ $climbs -le ${#depth} ]
}

unpack_guest_state() {  # ARCHIVE FOLDER PATTERN...
    local archive=$1 folder=$2
    shift 2
    local listing
    # tar's notes on the names ("Removing leading ...") are no entries;
    # the names it lists are the archive's own.
    listing=$(LC_ALL=C tar -tvz --numeric-owner --quoting-style=c --full-time -f "$archive" 2>/dev/null) ||
        { echo "guest state: $archive is not a gzipped tar that tar can list" >&2; return 1; }
    [ -n "$listing" ] || { echo "guest state: $archive holds nothing" >&2; return 1; }

    # Each line: MODE UID/GID SIZE DATE TIME "NAME", then for a link
    # -> "TARGET", for a hard link: link to "TARGET".
    local line=$'^(.)(.{9}) [0-9]+/[0-9]+ +([0-9]+|[0-9]+, *[0-9]+) [^ ]+ [^ ]+ "([^"]*)"( -> "([^"]*)"| link to "([^"]*)")?$'
    local safe='^[A-Za-z0-9_@:+-][A-Za-z0-9._@:+-]*(/[A-Za-z0-9_@:+-][A-Za-z0-9._@:+-]*)*$'
    local entry type mode size name target total=0
    local names=() types=() targets=() links=""
    while IFS= read -r entry; do
        [[ $entry =~ $line ]] || { guest_state_refuse "$entry" "not an entry of tar's listing"; return 1; }
        type=${BASH_REMATCH[1]} mode=${BASH_REMATCH[2]} size=${BASH_REMATCH[3]}
        name=${BASH_REMATCH[4]} target=${BASH_REMATCH[6]}${BASH_REMATCH[7]}
        case $type in
        d) name=${name%/} ;;
        - | l) ;;
        h) guest_state_refuse "$name" "a hard link (to \"$target\")"; return 1 ;;
        c) guest_state_refuse "$name" "a character device"; return 1 ;;
        b) guest_state_refuse "$name" "a block device"; return 1 ;;
        p) guest_state_refuse "$name" "a fifo"; return 1 ;;
        *) guest_state_refuse "$name" "an entry of type '$type', not a folder, file or link"; return 1 ;;
        esac
        [[ $name != /* ]] || { guest_state_refuse "$name" "an absolute name"; return 1; }
        [[ /$name/ != */../* ]] || { guest_state_refuse "$name" "a name with \"..\""; return 1; }
        [[ $name =~ $safe ]] || { guest_state_refuse "$name" "a name with characters no unit or file of ours has"; return 1; }
        [[ $mode != *[sStT]* ]] || { guest_state_refuse "$name" "setuid, setgid or sticky ($type$mode)"; return 1; }
        guest_state_wanted "$name" "$@" || { guest_state_refuse "$name" "not a file the next boot needs"; return 1; }
        total=$((total + size))
        [ $total -le "$guest_state_limit" ] ||
            { guest_state_refuse "$name" "more than $guest_state_limit bytes in all"; return 1; }
        names+=("$name") types+=("$type") targets+=("$target")
        [ "$type" != l ] || links+=$name$'\n'
    done <<<"$listing"

    # Nothing unpacked through a link, and every link's target inside.
    local i above
    for i in "${!names[@]}"; do
        name=${names[i]} above=${names[i]}
        while [[ $above == */* ]]; do
            above=${above%/*}
            ! grep -qxF -- "$above" <<<"$links" ||
                { guest_state_refuse "$name" "inside \"$above\", a link of the archive"; return 1; }
        done
        [ "${types[i]}" = l ] || continue
        target=${targets[i]}
        [[ $target != /* ]] ||
            { guest_state_refuse "$name" "a link to \"$target\", outside the folder"; return 1; }
        [[ $target =~ ^(\.\./)*${safe#^} ]] ||
            { guest_state_refuse "$name" "a link to \"$target\", not some \"../\" and then names"; return 1; }
        guest_state_inside "$name" "$target" ||
            { guest_state_refuse "$name" "a link to \"$target\", outside the folder"; return 1; }
    done

    mkdir -m 700 "$folder" || return 1
    (umask 022 && tar -C "$folder" -xz --no-same-owner --no-same-permissions -m -f "$archive") ||
        { echo "guest state: tar could not unpack $archive" >&2; return 1; }
}
