#!/usr/bin/env bash
# Runs scripts/stress-ui in a small copy of the checkout, with a stand-in node that notes the CPUs and the
# screenshot folder it was given and prints a fixed TAP log: the runs are pinned within the CPUs the script may
# use, each failure is named by file and test, each run has a screenshot folder of its own, and of the logs
# folder only what the script made is removed.
set -u
script=${1:?usage: stress_ui_test.sh STRESS_UI_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/ui/e2e" "$work/bin"
cp "$script" "$tree/scripts/stress-ui"
printf '#!/bin/sh\n' >"$tree/scripts/ui-packages"
chmod +x "$tree/scripts/stress-ui" "$tree/scripts/ui-packages"
ui=$(realpath "$tree/ui")
cat >"$work/bin/node" <<'NODE'
#!/bin/sh
cpus=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
printf '%s %s\n' "$cpus" "${LUMENHAVEN_E2E_ARTIFACTS:-unset}" >>"$FAKE_RECORD"
if [ -d "${LUMENHAVEN_E2E_ARTIFACTS:-}" ]; then : >"$LUMENHAVEN_E2E_ARTIFACTS/shot.png"; fi
cat "$FAKE_TAP"
exit "$FAKE_STATUS"
NODE
chmod +x "$work/bin/node"

# expand LIST: the CPUs of a list such as "2-4,7", one a line.
expand() {
    tr ',' '\n' <<<"$1" | awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }'
}

# tap NAME: writes a TAP log of node's test runner to $work/NAME.tap, its files under the copy's ui/.
tap() {
    sed "s|@UI@|$ui|g" >"$work/$1.tap"
}

tap passed <<'LOG'
TAP version 13
# Subtest: a suite
    # Subtest: a test
    ok 1 - a test
      ---
      duration_ms: 1.0
      ...
    1..1
ok 1 - a suite
  ---
  duration_ms: 2.0
  type: 'suite'
  ...
1..1
# pass 1
# fail 0
LOG

tap failed <<'LOG'
TAP version 13
# Subtest: the Lounge
    # Subtest: passes
    ok 1 - passes
      ---
      duration_ms: 1.0
      ...
    # Subtest: grid: the focus moves
    not ok 2 - grid: the focus moves
      ---
      duration_ms: 1.9
      location: '@UI@/e2e/lounge.test.mjs:5:3'
      failureType: 'testCodeFailure'
      error: |-
        Expected values to be strictly equal:

        1 !== 2
      code: 'ERR_ASSERTION'
      ...
    1..2
not ok 1 - the Lounge
  ---
  duration_ms: 6.2
  type: 'suite'
  location: '@UI@/e2e/lounge.test.mjs:3:1'
  failureType: 'subtestsFailed'
  error: '1 subtest failed'
  code: 'ERR_TEST_FAILURE'
  ...
# Subtest: the menu
    # Subtest: never runs
    not ok 1 - never runs
      ---
      duration_ms: 0
      location: '@UI@/e2e/menu.test.mjs:2:73'
      failureType: 'cancelledByParent'
      error: 'test did not finish before its parent and was cancelled'
      code: 'ERR_TEST_FAILURE'
      ...
    1..1
not ok 2 - the menu
  ---
  duration_ms: 7.8
  type: 'suite'
  location: '@UI@/e2e/menu.test.mjs:2:1'
  failureType: 'hookFailed'
  error: 'the harness did not start'
  code: 'ERR_TEST_FAILURE'
  ...
1..2
# pass 1
# fail 2
LOG

tap files_failed <<'LOG'
TAP version 13
# file://@UI@/e2e/throws.test.mjs:1
# throw new Error('thrown at load');
#       ^
# Error: thrown at load
#     at file://@UI@/e2e/throws.test.mjs:1:7
# Node.js v20.20.2
# Subtest: @UI@/e2e/throws.test.mjs
not ok 1 - @UI@/e2e/throws.test.mjs
  ---
  duration_ms: 940.3
  location: '@UI@/e2e/throws.test.mjs:1:1'
  failureType: 'testCodeFailure'
  exitCode: 1
  signal: ~
  error: 'test failed'
  code: 'ERR_TEST_FAILURE'
  ...
# Subtest: a suite
    # Subtest: fine
    ok 1 - fine
      ---
      duration_ms: 6.9
      ...
    1..1
ok 2 - a suite
  ---
  duration_ms: 8.5
  type: 'suite'
  ...
# Error: A resource generated asynchronous activity after the test ended. This activity created the error "Error: late" which triggered an uncaughtException event, caught by the test runner.
# Subtest: @UI@/e2e/late.test.mjs
not ok 3 - @UI@/e2e/late.test.mjs
  ---
  duration_ms: 1067.4
  location: '@UI@/e2e/late.test.mjs:1:1'
  failureType: 'testCodeFailure'
  exitCode: 1
  signal: ~
  error: 'test failed'
  code: 'ERR_TEST_FAILURE'
  ...
# node:internal/modules/esm/resolve:283
#     throw new ERR_MODULE_NOT_FOUND(
#           ^
# Error [ERR_MODULE_NOT_FOUND]: Cannot find module '@UI@/e2e/gone.mjs' imported from @UI@/e2e/missing.test.mjs
#     at finalizeResolution (node:internal/modules/esm/resolve:283:11)
# Node.js v20.20.2
# Subtest: @UI@/e2e/missing.test.mjs
not ok 4 - @UI@/e2e/missing.test.mjs
  ---
  duration_ms: 82.1
  location: '@UI@/e2e/missing.test.mjs:1:1'
  failureType: 'testCodeFailure'
  exitCode: 1
  signal: ~
  error: 'test failed'
  code: 'ERR_TEST_FAILURE'
  ...
# Subtest: @UI@/e2e/killed.test.mjs
not ok 5 - @UI@/e2e/killed.test.mjs
  ---
  duration_ms: 12.0
  location: '@UI@/e2e/killed.test.mjs:1:1'
  failureType: 'testCodeFailure'
  exitCode: ~
  signal: 'SIGKILL'
  error: 'test failed'
  code: 'ERR_TEST_FAILURE'
  ...
1..5
# pass 1
# fail 4
LOG

: >"$work/empty.tap"

# The CPUs this test may use; the script is given the last ones of them, two for each of up to three runs, so
# that on most machines its set does not start at CPU 0.
mapfile -t mine < <(expand "$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)")
given_count=$((${#mine[@]} >= 6 ? 6 : ${#mine[@]} / 2 * 2))
if ((given_count == 0)); then
    echo "skipped: one CPU"
    exit 77
fi
given=("${mine[@]: -given_count}")
given_list=$(IFS=,; echo "${given[*]}")
runs=$((given_count / 2))

# stress NAME TAP STATUS RUNS [LOGS]: runs the script on the given CPUs, every run printing TAP and ending with
# STATUS; leaves its output in $output, its status in $status, and the stand-in's notes in $record.
stress() {
    record=$work/$1.record
    : >"$record"
    output=$(cd "$tree" && PATH="$work/bin:$PATH" FAKE_RECORD="$record" FAKE_TAP="$work/$2.tap" FAKE_STATUS=$3 \
        UI_STRESS_RUNS=$4 UI_STRESS_ROUNDS=1 UI_STRESS_LOGS="${5:-$work/logs-$1}" \
        taskset -c "$given_list" scripts/stress-ui e2e/ 2>&1)
    status=$?
}

fail() {
    printf 'FAIL %s: %s\n%s\n' "$1" "$2" "$output"
    failures=$((failures + 1))
}

# expect NAME STATUS TEXT...: the last run ended with STATUS and printed every TEXT.
expect() {
    local name=$1 wanted=$2 text
    shift 2
    if ((status != wanted)); then
        fail "$name" "status $status, wanted $wanted"
        return 1
    fi
    for text in "$@"; do
        if ! grep -qF -- "$text" <<<"$output"; then
            fail "$name" "output lacks \"$text\""
            return 1
        fi
    done
}

name="two CPUs a run, within the CPUs given ($given_list)"
stress pinned passed 0 "$runs"
if expect "$name" 0 "failures: 0 of $runs runs"; then
    want=$(for ((i = 0; i < runs; i++)); do echo "${given[2 * i]},${given[2 * i + 1]}"; done | sort)
    got=$(while read -r cpus _; do expand "$cpus" | paste -sd, -; done <"$record" | sort)
    if [[ "$got" == "$want" ]]; then
        echo "ok   $name"
    else
        fail "$name" "runs on ${got//$'\n'/ }, wanted ${want//$'\n'/ }"
    fi
fi

name="more runs than CPU pairs share the CPUs given"
stress shared passed 0 $((runs + 1))
if expect "$name" 0 "${#given[@]} CPUs for $((runs + 1)) runs: the runs share them"; then
    got=$(while read -r cpus _; do expand "$cpus" | paste -sd, -; done <"$record" | sort -u)
    if [[ "$got" == "$given_list" ]]; then echo "ok   $name"; else fail "$name" "runs on ${got//$'\n'/ }"; fi
fi

name="a failed test is named with its file; a suite's failed hook stands for the tests it cancelled"
stress failed failed 1 1
expect "$name" 1 "round 1: 1 of 1 runs failed" \
    "run 1: e2e/lounge.test.mjs: grid: the focus moves: Expected values to be strictly equal:" \
    "run 1: e2e/menu.test.mjs: the menu: the harness did not start" "failures: 1 of 1 runs" &&
    if grep -qE 'never runs|: the Lounge' <<<"$output"; then fail "$name" "names a cancelled test or a suite"; else
        echo "ok   $name"
    fi

name="files that failed as a whole are named with what they threw"
stress files files_failed 1 1
expect "$name" 1 "run 1: e2e/throws.test.mjs: the file failed: Error: thrown at load" \
    "run 1: e2e/late.test.mjs: the file failed: Error: A resource generated asynchronous activity" \
    "run 1: e2e/missing.test.mjs: the file failed: Error [ERR_MODULE_NOT_FOUND]: Cannot find module" \
    "run 1: e2e/killed.test.mjs: the file failed: signal SIGKILL" && echo "ok   $name"

name="a failed run whose log names no failure points to its log"
stress empty empty 3 1
expect "$name" 1 "run 1: no failure named in the log (exit status 3): $work/logs-empty/round-1-run-1.log" &&
    echo "ok   $name"

name="each run has a screenshot folder of its own beside its log"
stress artifacts passed 0 2
if expect "$name" 0; then
    got=$(cut -d' ' -f2 "$work/artifacts.record" | sort)
    want=$(printf '%s\n' "$work/logs-artifacts/round-1-run-1-artifacts" "$work/logs-artifacts/round-1-run-2-artifacts")
    if [[ "$got" == "$want" && -f "$work/logs-artifacts/round-1-run-2-artifacts/shot.png" ]]; then
        echo "ok   $name"
    else
        fail "$name" "screenshot folders: ${got//$'\n'/ }"
    fi
fi

name="of the logs folder only an earlier run's logs and screenshot folders are removed"
logs=$work/mine
mkdir -p "$logs/round-9-run-9-artifacts" "$logs/round-8-run-8-artifacts"
touch "$logs/notes.txt" "$logs/round-9-run-9.log" "$logs/round-9-run-9-artifacts/.made-by-stress-ui" \
    "$logs/round-8-run-8-artifacts/photo.png"
stress own passed 0 1 "$logs"
if expect "$name" 0; then
    if [[ -f "$logs/notes.txt" && -f "$logs/round-8-run-8-artifacts/photo.png" && ! -e "$logs/round-9-run-9.log" &&
        ! -e "$logs/round-9-run-9-artifacts" && -f "$logs/round-1-run-1.log" ]]; then
        echo "ok   $name"
    else
        fail "$name" "left: $(cd "$logs" && find . | sort | tr '\n' ' ')"
    fi
fi

name="the checkout itself as the logs folder keeps its files"
stress checkout passed 0 1 .
if expect "$name" 0 && [[ -x "$tree/scripts/stress-ui" && -d "$tree/ui/e2e" ]]; then
    echo "ok   $name"
elif ((status == 0)); then
    fail "$name" "the checkout lost its files"
fi

((failures == 0))
