#!/usr/bin/env bash
# Do the man page's recipes do what the page says they do? Each block of
# doc/timeprobe.1 that follows a "recipe: NAME" comment is taken from the
# page as written and run against our responder on port 123, inside a
# private user, mount and network namespace: nothing leaves the machine, and
# a /s there is refused by the kernel (1314), as in every test of /s. A
# clock really set ("clock set") is left to the test virtual machine.
#
#   recipes_test.sh SOURCE_DIR WORK TIMEPROBE RESPONDER
#
# It runs itself again with --inner first inside the namespace.
set -euo pipefail
inner=""
if [ "${1:-}" = --inner ]; then
    inner=yes
    shift
fi
source=$1
work=$2
timeprobe=$3
responder=$4
page=$source/doc/timeprobe.1

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The block of .EX lines after "recipe: NAME", its escapes as groff prints
# them.
recipe() {  # NAME
    local block
    block=$(awk -v name="$1" '
        $0 == ".\\\" recipe: " name { found = 1; next }
        found && /^\.EX$/ { inside = 1; next }
        inside && /^\.EE$/ { exit }
        inside { print }' "$page" |
        sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' -e 's/\\&//g')
    [ -n "$block" ] || fail "doc/timeprobe.1 has no recipe $1"
    printf '%s\n' "$block"
}

# The commands of a recipe that shows a prompt: its "$ " lines, one a line.
commands() {  # NAME
    recipe "$1" | sed -n 's/^\$ //p'
}

if [ -n "$inner" ]; then
    # In the namespace, as its root: timeprobe first on PATH, as a user
    # who installed it has it.
    folder=$(mktemp -d -p "$work")
    trap 'stop_serving; rm -rf "$folder"' EXIT
    mkdir "$folder/bin"
    ln -s "$timeprobe" "$folder/bin/timeprobe"
    export PATH="$folder/bin:$PATH"

    # Our responder on ADDRESS port 123 with OPTIONS, until the case ends.
    serve() {  # ADDRESS OPTIONS...
        local address=$1 port_file
        shift
        port_file=$folder/port-$address-$RANDOM
        "$responder" --listen "$address" --port 123 --port-file "$port_file" --quiet \
            --lifetime 60 "$@" &
        local tries=0
        until [ -s "$port_file" ]; do
            tries=$((tries + 1))
            [ $tries -le 500 ] || fail "the responder did not start on $address"
            sleep 0.01
        done
    }
    # pool.ntp.org is ::1 and 127.0.0.1 here; timeprobe asks the first.
    serve_both() {  # OPTIONS...
        serve 127.0.0.1 "$@"
        serve ::1 "$@"
    }
    stop_serving() {
        local pids
        mapfile -t pids < <(jobs -p)
        [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
        wait || true
    }
    # The seconds of the offset line of a run's output, whole.
    whole_offset() {
        awk '/^Local clock offset was/ { printf "%d\n", $5 }'
    }

    # --help, and -h, print the usage text that the page shows, status 2.
    help=$(commands help)
    for asked in "$help" "${help/--help/-h}"; do
        status=0
        out=$(sh -c "$asked") || status=$?
        [ $status -eq 2 ] && [ "$out" = "$(recipe help | sed 1d)" ] ||
            fail "$asked gave $status and printed: $out"
    done

    # The offset: the number, or nothing and status 1.
    offset=$(commands offset)
    serve_both --offset 1.25
    status=0
    out=$(sh -c "$offset") || status=$?
    [ $status -eq 0 ] && [[ $out =~ ^[0-9]+\.[0-9]{6}$ ]] &&
        awk -v x="$out" 'BEGIN { exit !(x > 1.24 && x < 1.26) }' ||
        fail "the offset recipe gave $status and '$out' for a server 1.25 s ahead"
    stop_serving
    status=0
    out=$(sh -c "$offset") || status=$?
    [ $status -eq 1 ] && [ -z "$out" ] ||
        fail "the offset recipe gave $status and '$out' where nothing answers"

    # The Server Transmit Date, and date -u taking it as the time it is in
    # UTC, in a time zone far from it, as date -u -s would take it.
    mapfile -t transmit < <(commands transmit-date)
    [ ${#transmit[@]} -eq 2 ] || fail "the transmit-date recipe is not two commands"
    serve_both --fixed-time 2026-12-22T01:01:34.500Z
    out=$(sh -c "${transmit[0]}")
    [ "$out" = "2026-12-22 01:01:34.500" ] ||
        fail "the transmit-date recipe printed '$out' for 2026-12-22T01:01:34.500Z (a fraction of exact milliseconds)"
    stop_serving
    # The page sets the clock to the date that it shows the first command
    # print, which has the form the run printed.
    shown=$(recipe transmit-date | sed -n 2p)
    [[ $shown =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}$ ]] &&
        [ "${transmit[1]}" = "sudo date -u -s '$shown'" ] ||
        fail "the transmit-date recipe shows '$shown' and sets the clock with: ${transmit[1]}"
    read_back=$(TZ=XYZ-5 date -u +%s.%3N -d "$out")
    [ "$read_back" = "$(date -u +%s.%3N -d 2026-12-22T01:01:34.500Z)" ] ||
        fail "date -u reads '$out' as $read_back"

    # A numeric address of each family: a server on each, 100 s and 200 s
    # ahead, tell which was asked.
    mapfile -t family < <(commands address-family)
    [ ${#family[@]} -eq 2 ] || fail "the address-family recipe is not two commands"
    serve 127.0.0.1 --offset 100
    serve ::1 --offset 200
    for case in "0 100 IPv4" "1 200 IPv6"; do
        read -r index expected name <<<"$case"
        out=$(sh -c "${family[$index]}")
        [ "$(whole_offset <<<"$out")" = "$expected" ] ||
            fail "the $name recipe asked another server: $out"
    done
    stop_serving
    # A name with IPv4 only: the IPv6 recipe ends in the usage text.
    printf '127.0.0.1 pool.ntp.org\n' >"$folder/hosts-ipv4"
    mount --bind "$folder/hosts-ipv4" /etc/hosts
    status=0
    out=$(sh -c "${family[1]}") || status=$?
    umount /etc/hosts
    [ $status -eq 2 ] && [[ $out == "timeprobe host [/s]"* ]] ||
        fail "the IPv6 recipe for a name of IPv4 only gave $status: $out"

    # The cron line's command, with cron's PATH after ours. logger writes
    # to no system log here: it does all else and prints each message on
    # standard error (--no-act --stderr), to a syslog address that is never
    # sent to.
    cron=$(recipe cron)
    fields='[^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+'
    [[ $cron =~ ^$fields\ (.*)$ ]] || fail "the cron recipe is no crontab line: $cron"
    command=${BASH_REMATCH[1]}
    printf '#!/bin/sh\nexec /usr/bin/logger --no-act --stderr -n 127.0.0.1 -d "$@"\n' \
        >"$folder/bin/logger"
    chmod +x "$folder/bin/logger"
    serve_both --offset 2
    logged=$(PATH="$folder/bin:/usr/bin:/bin" sh -c "$command" 2>&1 >/dev/null)
    stop_serving
    # Each line timeprobe printed, tagged, the refused step's last.
    expected=("Time was successfully retrieved from NTP server" "Response Leap Indicator: 0"
              "Failed to set the local time. Error:1314")
    for line in "${expected[@]}"; do
        grep -qE " timeprobe .*\] $line$" <<<"$logged" ||
            fail "the cron line did not log '$line': $logged"
    done
    [ "$(wc -l <<<"$logged")" -eq 11 ] || fail "the cron line did not log 11 lines: $logged"

    # What became of a /s run, as the script tells it.
    outcome=$(recipe outcome)
    while IFS='|' read -r name options expected; do
        if [ "$options" != none ]; then
            read -ra served <<<"$options"
            serve_both "${served[@]}"
        fi
        out=$(sh -c "$outcome")
        stop_serving
        [ "$out" = "$expected" ] || fail "outcome case $name: the script said '$out'"
    done <<'EOF'
NoReply|--fault silent|no reply within 5 seconds
NothingListens|none|no time: Failed to retrieve time from NTP server, Error:10061
NotSynchronized|--leap 3|step refused: Server is not synchronized, not synchronizing clock
AnHourOff|--offset 7200|step refused: You should first set the time manually to the approximate time
StepFails|--offset 2|step failed: Failed to set the local time. Error:1314
EOF
    exit 0
fi

command -v unshare >/dev/null || { echo "skipped: unshare is not installed (util-linux)"; exit 77; }
unshare -rmn true 2>/dev/null ||
    { echo "skipped: the kernel refuses this user a private network namespace"; exit 77; }
[ -x /usr/bin/logger ] || { echo "skipped: logger is not installed (bsdutils)"; exit 77; }
command -v getent >/dev/null || { echo "skipped: getent is not installed (libc-bin)"; exit 77; }
mkdir -p "$work"
hosts=$work/hosts
printf '127.0.0.1 pool.ntp.org\n::1 pool.ntp.org\n' >"$hosts"
unshare -rmn "$source/scripts/in_private_network.sh" --hosts "$hosts" none -- \
    "$(readlink -f "$0")" --inner "$source" "$work" "$timeprobe" "$responder"
echo "every recipe of the man page does what the page says"
