# The tests that one ctest run skipped, each with the reason it gave, for
# scripts/test's closing list:
#
#   awk -v stage=STAGE -f skipped_tests.awk CONSOLE-LOG LastTest.log
#
# CONSOLE-LOG, ctest's own output, names the tests that did not run;
# Testing/Temporary/LastTest.log holds what each test printed. The reason is
# GoogleTest's message after "Skipped", a script's "skipped: ..." line, or
# else the last line that the test printed.
FNR == NR {
    if ($0 ~ /^The following tests did not run:/) {
        listing = 1
    } else if (listing && match($0, /^[ \t]+[0-9]+ - .+ \(([A-Za-z ]+)\)$/)) {
        line = $0
        sub(/^[ \t]+[0-9]+ - /, "", line)
        why = line
        sub(/ \([A-Za-z ]+\)$/, "", line)
        sub(/^.* \(/, "", why)
        sub(/\)$/, "", why)
        order[++count] = line
        state[line] = why
    } else {
        listing = 0
    }
    next
}
/^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); next }
/^Output:$/ { output = 1; after_skipped = 0; first = ""; last = ""; next }
output && /^<end of output>$/ {
    output = 0
    reason[test] = first != "" ? first : last
    next
}
output {
    if ($0 ~ /^-+$/ && last == "" && first == "") next
    if (after_skipped && first == "" && $0 != "") first = $0
    after_skipped = ($0 ~ /: Skipped$/)
    if (first == "" && $0 ~ /^skipped: /) first = substr($0, 10)
    if ($0 != "" && $0 !~ /^\[/) last = $0
}
END {
    for (i = 1; i <= count; ++i) {
        name = order[i]
        why = reason[name] != "" ? reason[name] : state[name]
        printf "  %s: %s: %s\n", stage, name, why
    }
}
