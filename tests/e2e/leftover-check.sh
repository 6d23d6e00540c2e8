#!/bin/sh
# The private network's exit check: a run whose command leaves a process alive fails, naming it, while a
# process that ends within the grace and a clean run pass, and a failing command keeps its own status.
# Usage: leftover-check.sh. Exits 77 (a CTest skip) where no private network can be made.
set -u
here=$(cd "$(dirname "$0")" && pwd)
err=$(mktemp)
trap 'rm -f "$err"' EXIT
failures=0

# case NAME EXPECTED_STATUS EXPECTED_TEXT_OR_EMPTY COMMAND...: EXPECTED_TEXT must appear on stderr when given,
# and "left these processes behind" must not when it is empty.
case_() {
    name=$1 expected=$2 text=$3
    shift 3
    status=0
    LEFTOVER_GRACE=1 sh "$here/in-private-network.sh" "$@" 2>"$err" || status=$?
    [ "$status" = 77 ] && exit 77
    if [ "$status" != "$expected" ]; then
        echo "FAIL $name: status $status, expected $expected" >&2
        cat "$err" >&2
        failures=$((failures + 1))
    elif [ -n "$text" ] && ! grep -q -F -- "$text" "$err"; then
        echo "FAIL $name: stderr lacks \"$text\"" >&2
        cat "$err" >&2
        failures=$((failures + 1))
    elif [ -z "$text" ] && grep -q -F "left these processes behind" "$err"; then
        echo "FAIL $name: reported a leftover" >&2
        cat "$err" >&2
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
}

case_ clean-run 0 "" true
case_ child-in-background 1 "sleep 61" sh -c 'sleep 61 & exit 0'
case_ detached-daemon 1 "sleep 62" sh -c 'setsid sleep 62 </dev/null >/dev/null 2>&1 & exit 0'
case_ ends-within-grace 0 "" sh -c 'sleep 0.3 & exit 0'
case_ failing-command-keeps-status 3 "" sh -c 'exit 3'
case_ failing-command-with-leftover 3 "sleep 63" sh -c 'sleep 63 & exit 3'
[ "$failures" = 0 ]
