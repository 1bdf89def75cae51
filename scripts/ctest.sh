#!/bin/bash
# ctest, and then why each skipped test skipped, which ctest itself keeps
# only in its log: a test that exits with its SKIP_RETURN_CODE says why on
# its last line; a GoogleTest or Qt Test case skipped inside a test that
# passed gives its reason where it skips.
#
#   scripts/ctest.sh BUILD_DIR [CTEST_ARGUMENT...]
#
# BUILD_DIR is where the tests run (the preset's binaryDir), whose
# Testing/Temporary/LastTest.log ctest writes. The status is ctest's.
set -u -o pipefail

build=${1:?usage: $0 BUILD_DIR [CTEST_ARGUMENT...]}
shift
log=$build/Testing/Temporary/LastTest.log
skipped=$(mktemp)
trap 'rm -f "$skipped"' EXIT

# The lines pass through as they come; the names of the tests that ctest
# reports skipped are kept.
ctest "$@" | while IFS= read -r line; do
    printf '%s\n' "$line"
    if [[ $line =~ Test\ +#[0-9]+:\ ([^ ]+)\ .*\*\*\*Skipped ]]; then
        printf '%s\n' "${BASH_REMATCH[1]}" >>"$skipped"
    fi
done
status=$?

# A log older than this run is an earlier run's.
[ "$log" -nt "$skipped" ] || exit "$status"
awk -v skipped="$skipped" '
    BEGIN { while ((getline name < skipped) > 0) exits[name] = 1 }
    function say(what) { reasons[++count] = "\t" test ": " what }
    /^[0-9]+\/[0-9]+ Test: / { test = $3; inside = 0; last = ""; next }
    /^Output:$/ { inside = 1; getline; next }
    /^<end of output>$/ {
        if (test in exits) say(last == "" ? "(it said nothing)" : last)
        inside = reading = 0
        gtest = ""
        next
    }
    !inside { next }
    NF { last = $0 }
    # GoogleTest: "[ RUN      ] Suite.Case", "file:line: Skipped", the
    # message, then "[  SKIPPED ] Suite.Case (N ms)".
    /^\[ RUN      \] / { gtest = $4; next }
    / Skipped$/ && gtest != "" { why = ""; reading = 1; next }
    reading && /^\[  SKIPPED \] / { say(gtest ": " (why == "" ? "(no reason given)" : why)); reading = 0; next }
    reading && /^\[  (     OK|FAILED ) \] / { reading = 0; next }
    reading { if (NF) why = why (why == "" ? "" : " ") $0; next }
    # Qt Test: "SKIP   : Class::case() message".
    /^SKIP   : / { line = $0; sub(/^SKIP   : /, "", line); say(line) }
    END {
        if (count == 0) exit
        print "\nWhy these were skipped:"
        for (i = 1; i <= count; i++) print reasons[i]
    }' "$log"
exit "$status"
