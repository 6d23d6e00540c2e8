#!/bin/sh
# Runs the layering check on small source trees: a layered one passes, and each planted fault fails with the
# include lines that make it.
set -u
check=${1:?usage: check_layers_test.sh CHECK_LAYERS_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# include FROM_FILE TARGET: adds `#include "TARGET"` to src/FROM_FILE of the current tree.
include() {
    mkdir -p "$(dirname "$tree/src/$1")"
    printf '#include "%s"\n' "$2" >>"$tree/src/$1"
}

# A tree with the layers of the program: platform at the bottom, runtime on it, two modules, lib on top.
layered_tree() {
    tree="$work/$1"
    mkdir -p "$tree/src"
    include platform/fd.h "unistd.h"
    include runtime/async/reaper.cpp "platform/fd.h"
    include runtime/http/url.cpp "runtime/text/json.h"
    include settings/store.h "runtime/text/json.h"
    include settings/store.cpp "settings/store.h"
    include backgrounds/files.cpp "settings/store.h"
    include backgrounds/files.cpp "platform/fd.h"
    include lib/setup.cpp "backgrounds/files.h"
    include main/main.cpp "lib/setup.h"
}

# expect NAME WANTED_STATUS TEXT...: runs the check on the current tree; every TEXT must be in its output.
expect() {
    name=$1
    wanted=$2
    shift 2
    output=$(sh "$check" "$tree" 2>&1)
    got=$?
    if [ "$got" -ne "$wanted" ]; then
        printf 'FAIL %s: status %s, wanted %s\n%s\n' "$name" "$got" "$wanted" "$output"
        failures=$((failures + 1))
        return
    fi
    for text in "$@"; do
        if ! printf '%s\n' "$output" | grep -qF -- "$text"; then
            printf 'FAIL %s: output lacks "%s"\n%s\n' "$name" "$text" "$output"
            failures=$((failures + 1))
            return
        fi
    done
    printf 'ok   %s\n' "$name"
}

layered_tree layered
expect "a layered tree passes" 0

layered_tree two_cycle
include settings/rules.cpp "backgrounds/files.h"
expect "two modules that include each other" 1 "in a cycle" "src/settings/rules.cpp:1:" \
    "src/backgrounds/files.cpp:1:"

layered_tree three_cycle
include db/db.h "runtime/text/json.h"
include settings/store.cpp "db/db.h"
include db/db.cpp "backgrounds/files.h"
expect "three modules in a ring" 1 "in a cycle" "src/settings/store.cpp:2:" "src/db/db.cpp:1:" \
    "src/backgrounds/files.cpp:1:"

layered_tree bottom_cycle
include platform/atomic_file.h "runtime/async/reaper.h"
expect "the two bottom folders that include each other" 1 "in a cycle" "src/platform/atomic_file.h:1:" \
    "src/runtime/async/reaper.cpp:1:"

layered_tree lib_below
include settings/store.cpp "lib/setup.h"
expect "a module that includes lib/" 1 "outside src/lib and src/main" "src/settings/store.cpp:2:"

layered_tree runtime_on_module
include runtime/text/json.cpp "settings/store.h"
expect "runtime on a module" 1 "from src/runtime or src/platform" "src/runtime/text/json.cpp:1:"

layered_tree runtime_upward
include runtime/text/unicode.cpp "runtime/http/url.h"
expect "a lower runtime sub-folder on a higher one" 1 "against its layers" "src/runtime/text/unicode.cpp:1:"

layered_tree runtime_loose
include runtime/clock.h "chrono"
expect "a runtime source outside the sub-folders" 1 "outside its sub-folders" "src/runtime/clock.h"

[ "$failures" -eq 0 ]
