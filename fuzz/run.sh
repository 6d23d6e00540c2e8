#!/bin/sh
# Runs every fuzz target of a build folder for a bounded time, each on a working copy of its seed corpus
# (fuzz/corpus/NAME for NAME_fuzz) so the committed seeds stay as they are, and prints libFuzzer's closing
# figures. Fails when any target fails (a crash, a sanitizer report, a leak, a broken promise).
# Usage: fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET
set -eu
build=$1
seconds=$2
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
failed=""
for target in "$build"/*_fuzz; do
    name=$(basename "$target" _fuzz)
    work="$build/corpus/$name"
    mkdir -p "$work"
    if [ -d "$seeds/$name" ]; then
        cp -n "$seeds/$name"/* "$work"/ 2>/dev/null || true
    fi
    log="$build/$name.log"
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/$name-" "$work" >"$log" 2>&1; then
        status=ok
    else
        status=FAILED
        failed="$failed $name"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    echo "$name: $status, ${runs:-?} runs in ${took:-?} s (${speed:-?}/s), $cov, corpus $(ls "$work" | wc -l) files"
done
if [ -n "$failed" ]; then
    echo "failed:$failed (logs in $build/NAME.log)" >&2
    exit 1
fi
