#!/bin/sh
# The private network's exit check: a run whose command leaves a process alive fails, naming it, while a
# process that ends within the grace and a clean run pass, and a failing command keeps its own status.
# Usage: leftover-check.sh. Exits 77 (a CTest skip) where no private network can be made.
set -u
here=$(cd "$(dirname "$0")" && pwd)
err=$(mktemp)
work=$(mktemp -d)
trap 'rm -f "$err"; rm -rf "$work"' EXIT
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
# A process whose main thread ended while another thread runs shows its leader as a zombie: it is alive.
if printf '%s\n' '#include <pthread.h>' '#include <unistd.h>' \
    'static void *nap(void *arg) { (void)arg; sleep(64); return 0; }' \
    'int main(void) { pthread_t t; pthread_create(&t, 0, nap, 0); pthread_exit(0); }' |
    cc -pthread -x c - -o "$work/lone-thread" 2>"$err"; then
    case_ zombie-leader-with-live-thread 1 "lone-thread" sh -c "\"$work/lone-thread\" & sleep 0.2; exit 0"
else
    echo "FAIL zombie-leader-with-live-thread: the stand-in does not compile" >&2
    cat "$err" >&2
    failures=$((failures + 1))
fi
[ "$failures" = 0 ]
