# shellcheck shell=bash disable=SC2154 # lib, timeprobe and work are the sourcing script's
# The cases of /s that every guest runs, sourced by the amd64 guest's check
# and by the Arm guests' (tests/vm/board/check) after they set:
#
#   lib        the folder of ntp_responder and clock-readings
#   timeprobe  the program under test
#   work       a folder to write in
#   fd 3       where each case's line goes:
#              vm-case <TAB> GROUP <TAB> CASE <TAB> ok|FAIL <TAB> WHAT WAS SEEN
#
# A step is the change of CLOCK_REALTIME - CLOCK_BOOTTIME across a run
# (clock-readings), which nothing but a step changes.

# A step may be off its offset by this much (ns): what is left of the time
# between the clock readings however close together they are taken.
tolerance=200000
cap_sys_time=0000000002000000
no_caps=0000000000000000
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

report() {  # GROUP CASE ok|FAIL DETAIL
    printf 'vm-case\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >&3
    echo "vm-case: $1: $2: $3: $4"
}
verdict() {  # STATUS GROUP CASE DETAIL (STATUS 0: ok)
    if [ "$1" -eq 0 ]; then report "$2" "$3" ok "$4"; else report "$2" "$3" FAIL "$4"; fi
}

clock_gap() { "$lib/clock-readings" | cut -d' ' -f1; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.3f ms", ns / 1e6 }'; }
abs() { echo $(( $1 < 0 ? -$1 : $1 )); }

# A printed number of seconds ("Local clock offset was -1.250500 seconds")
# in microseconds; the first such line of OUTPUT.
printed_us() {  # "Local clock offset was" OUTPUT
    local text sign=1
    text=$(sed -n "s/^$1 \\(-\\{0,1\\}[0-9]*\\.[0-9]*\\) seconds\$/\\1/p" <<<"$2" | head -1)
    [ -n "$text" ] || return 1
    if [[ $text == -* ]]; then sign=-1 text=${text#-}; fi
    local whole=${text%.*} fraction=${text#*.}000000
    echo $(( sign * (10#$whole * 1000000 + 10#${fraction:0:6}) ))
}
printed_offset_us() { printed_us "Local clock offset was" "$1"; }  # OUTPUT
printed_delay_us() { printed_us "Round trip delay was" "$1"; }     # OUTPUT
# SECONDS (decimal) in microseconds.
seconds_us() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1e6 }'; }

# Whether the printed OFFSET lies within half the printed DELAY of the
# server's offset SERVED (all in us), plus the millisecond to which the
# stamps T1 and T4 are read: where neither clock is stepped during the
# exchange, the server's offset lies there however slow the guest. And 20 us
# for the prints' rounding and a responder's --own-clock, which reads the
# clocks' gap at its start from the narrowest of several readings, a few
# microseconds wide. A step of S inside the exchange moves the offset by S/2
# and the delay by S: a step back breaks the bound whatever the delay was.
within_half_delay() {  # OFFSET DELAY SERVED
    (( $(abs $(( $1 - $3 ))) <= $2 / 2 + 1000 + 20 ))
}
step_of() {  # MICROSECONDS
    local ms=$(( $1 / 1000 ))
    (( $1 % 1000 < 0 )) && ms=$(( ms - 1 ))
    echo $(( ms * 1000000 ))
}

responder="" responders=0
start_responder() {  # ADDRESS RESPONDER OPTIONS...
    local address=$1
    shift
    # A port file of its own for each responder, read rather than looked
    # at: a tool with a 32-bit time_t (Debian 12's armhf) cannot stat a file
    # made after 2038.
    responders=$((responders + 1))
    local port_file=$work/port-$responders
    "$lib/ntp_responder" --listen "$address" --port 123 --port-file "$port_file" --lifetime 60 --quiet \
        "$@" 2>"$work/responder.log" &
    responder=$!
    for _ in $(seq 100); do
        { read -r _ <"$port_file"; } 2>/dev/null && return 0
        sleep 0.05
    done
    echo "the responder did not start: $(cat "$work/responder.log")" >&2
    return 1
}
stop_responder() {
    [ -z "$responder" ] || { kill "$responder" 2>/dev/null; wait "$responder" 2>/dev/null; }
    responder=""
}

# One run of timeprobe against a responder; sets output, status and moved
# (the clock's change in ns).
output="" status=0 moved=0
measured_run() {  # "RESPONDER OPTIONS" COMMAND...
    local options=$1 before after
    shift
    # shellcheck disable=SC2086 # the responder's options are words
    start_responder 127.0.0.1 $options || { output="no responder" status=99 moved=0; return; }
    before=$(clock_gap)
    status=0
    output=$("$@" 2>&1) || status=$?
    after=$(clock_gap)
    stop_responder
    moved=$(( after - before ))
}

# name | responder options
step_cases=(
    "+2.5 s|--offset 2.5"
    "-1.25 s|--offset -1.25"
    "sub-millisecond|--offset 0.0002"
    "+3599 s|--offset 3599"
    "-3599 s|--offset -3599"
)
# name | responder options | the last line
no_step_cases=(
    "+3601 s|--offset 3601|You should first set the time manually to the approximate time"
    "-3601 s|--offset -3601|You should first set the time manually to the approximate time"
    "unsynchronised (leap 3)|--offset 2.5 --leap 3|Server is not synchronized, not synchronizing clock"
    "kiss-o'-death (stratum 0)|--offset 2.5 --stratum 0|Server is not synchronized, not synchronizing clock"
    "silent server|--fault silent|Failed to retrieve time from NTP server, Error:10060"
)

# Each case of step_cases run by COMMAND: the printed offset within half
# the printed delay of the served one, and the clock moved by the printed
# offset cut to whole milliseconds toward the past.
check_steps() {  # GROUP COMMAND...
    local group=$1 entry name options offset delay served expected
    shift
    for entry in "${step_cases[@]}"; do
        IFS='|' read -r name options <<<"$entry"
        measured_run "$options" "$@" "$timeprobe" 127.0.0.1 /s
        if ! offset=$(printed_offset_us "$output") || ! delay=$(printed_delay_us "$output"); then
            report "$group" "$name" FAIL "status $status, no offset or delay printed: $(tail -1 <<<"$output")"
            continue
        fi
        served=$(seconds_us "$(sed -n 's/.*--offset \([^ ]*\).*/\1/p' <<<"$options")")
        expected=$(step_of "$offset")
        [ $status -eq 0 ] && [ "$(tail -1 <<<"$output")" = "Time was successfully synchronized" ] &&
            within_half_delay "$offset" "$delay" "$served" && (( $(abs $(( moved - expected ))) <= tolerance ))
        verdict $? "$group" "$name" \
            "offset ${offset} us, delay ${delay} us (served $served us), moved $(ms "$moved"), step $(ms "$expected"), status $status"
    done
}
check_no_steps() {  # GROUP COMMAND...
    local group=$1 entry name options line
    shift
    for entry in "${no_step_cases[@]}"; do
        IFS='|' read -r name options line <<<"$entry"
        measured_run "$options" "$@" "$timeprobe" 127.0.0.1 /s
        [ $status -eq 1 ] && [ "$(tail -1 <<<"$output")" = "$line" ] &&
            (( $(abs "$moved") <= tolerance ))
        verdict $? "$group" "$name" "status $status, moved $(ms "$moved"), \"$(tail -1 <<<"$output")\""
    done
}

# The Cap lines of a process's status, one "Name value" pair after another.
capability_sets() {  # PID
    awk '/^Cap(Inh|Prm|Eff|Amb):/ { printf "%s%s %s", sep, $1, $2; sep = " " }' "/proc/$1/status"
}
# While the responder holds the reply: the capability sets of a run of
# COMMAND, in $sets. Called in this shell, never in $(...), where the count
# that names each responder's port file would not advance: the next run
# would read its predecessor's file and ask before its own responder was
# bound.
sets=""
sets_while_waiting() {  # COMMAND...
    sets="no responder"
    start_responder 127.0.0.1 --offset 2.5 --hold-ms 3000 || return 1
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 1.5
    sets=$(capability_sets "$pid" 2>/dev/null) || sets="the run had ended within 1.5 s"
    wait "$pid"
    stop_responder
}

# shellcheck disable=SC2120 # the group is named where it is not the first
check_root() {  # [GROUP]
    check_steps "${1:-root /s}"
    check_no_steps "${1:-root /s}"
}

check_other_user() {
    measured_run "--offset 2.5" "${as_nobody[@]}" "$timeprobe" 127.0.0.1 /s
    [ $status -eq 1 ] && [ "$(tail -1 <<<"$output")" = "Failed to set the local time. Error:1314" ] &&
        (( $(abs "$moved") <= tolerance ))
    verdict $? "nobody" "no capability: refused" "status $status, moved $(ms "$moved"), \"$(tail -1 <<<"$output")\""

    setcap cap_sys_time=p "$timeprobe"
    check_steps "nobody, setcap" "${as_nobody[@]}"

    sets_while_waiting "${as_nobody[@]}" "$timeprobe" 127.0.0.1
    [ "$sets" = "CapInh: $no_caps CapPrm: $no_caps CapEff: $no_caps CapAmb: $no_caps" ]
    verdict $? "nobody, setcap" "without /s: no capability while waiting" "$sets"
    sets_while_waiting "${as_nobody[@]}" "$timeprobe" 127.0.0.1 /s
    [ "$sets" = "CapInh: $no_caps CapPrm: $cap_sys_time CapEff: $no_caps CapAmb: $no_caps" ]
    verdict $? "nobody, setcap" "with /s: CAP_SYS_TIME permitted only while waiting" "$sets"
    setcap -r "$timeprobe"
}

