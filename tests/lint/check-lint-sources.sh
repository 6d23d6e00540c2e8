#!/bin/sh
# Checks which sources make lint and make lint-changed hand to clang-tidy: the whole tree when LINT is not
# given, a folder's sources, a header through one source that includes it, the C++ files changed since
# .ci/lint-base; and in every mode without the source that scripts/lint leaves out. A stand-in
# run-clang-tidy-16, first on PATH, prints the database entries it is asked for (chosen as the real runner
# chooses them: its file patterns searched in each entry's path), so clang-tidy itself never runs. It works
# on a copy of the tracked files committed to a repository of its own, whose working tree it then changes.
# Usage: check-lint-sources.sh SOURCE_DIR. Exits 77 (a CTest skip) without git, cmake, make or python3.
set -eu
src=$1
for tool in git cmake make python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing" >&2
        exit 77
    fi
done
skipped=src/remote/server/websocket.cpp
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir "$T/bin" "$T/tree"

cat >"$T/bin/run-clang-tidy-16" <<'RUNNER'
#!/usr/bin/env python3
import argparse, json, os, re

parser = argparse.ArgumentParser(add_help=False, allow_abbrev=False)
parser.add_argument("-p")
parser.add_argument("-j")
parser.add_argument("-clang-tidy-binary")
parser.add_argument("files", nargs="*", default=[".*"])
args, _ = parser.parse_known_args()
chosen = re.compile("|".join(args.files))
with open(os.path.join(args.p, "compile_commands.json")) as database:
    for entry in json.load(database):
        path = os.path.join(entry["directory"], entry["file"])
        if chosen.search(path):
            print("linted:", os.path.relpath(path))
RUNNER
printf '#!/bin/sh\nexit 0\n' >"$T/bin/clang-tidy-16"
chmod +x "$T/bin/run-clang-tidy-16" "$T/bin/clang-tidy-16"

git -C "$src" ls-files -z | tar -C "$src" --null -T - -cf - | tar -C "$T/tree" -xf -
cd "$T/tree"
git init -q
git add -A
git -c user.name=lint -c user.email=lint@localhost commit -q -m base
git rev-parse HEAD >.ci/lint-base

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
# lint NAME MAKE_ARGUMENT...: make in the copy (not its deps target); the sources linted, sorted, in $T/NAME.
lint() {
    name=$1
    shift
    if ! PATH="$T/bin:$PATH" LINT_DIR="$T/build-lint" make --no-print-directory -o deps "$@" >"$T/$name.log" 2>&1; then
        cat "$T/$name.log" >&2
        fail "make $* failed"
    fi
    sed -n 's/^linted: //p' "$T/$name.log" | sort -u >"$T/$name"
}
# expect NAME COUNT SOURCE...: NAME linted COUNT sources (any, when COUNT is -), these among them, and
# never the skipped one.
expect() {
    name=$1
    count=$2
    shift 2
    if [ "$count" != - ] && [ "$(wc -l <"$T/$name")" -ne "$count" ]; then
        fail "$name: $(wc -l <"$T/$name") sources linted, not $count: $(tr '\n' ' ' <"$T/$name")"
    fi
    for source in "$@"; do
        grep -qx "$source" "$T/$name" || fail "$name: $source not linted"
    done
    if grep -qx "$skipped" "$T/$name"; then
        fail "$name: $skipped linted"
    fi
}
# expect_includer HEADER NAME: a source that NAME linted includes HEADER (src/ headers are included without
# their "src/").
expect_includer() {
    if ! xargs -r grep -l -F "#include \"${1#src/}\"" <"$T/$2" | grep -q .; then
        fail "$2: no linted source includes $1"
    fi
}

lint whole lint
expect whole - src/remote/server/connection.cpp src/db/db.cpp framework/bridge.cpp
if [ "$(wc -l <"$T/whole")" -lt 200 ]; then
    fail "whole: only $(wc -l <"$T/whole") sources linted"
fi
lint folder lint LINT=src/remote/server
expect folder - src/remote/server/connection.cpp src/remote/server/session.cpp
lint headers lint "LINT=src/remote/server/websocket.h src/db/db.h"
expect headers 2 src/db/db.cpp
expect_includer src/remote/server/websocket.h headers

echo "// changed" >>"$skipped"
lint changed-skipped lint-changed
expect changed-skipped 0
git checkout -q -- "$skipped"
echo "// changed" >>src/remote/server/websocket.h
echo "// changed" >>src/db/db.h
lint changed-headers lint-changed
expect changed-headers 2 src/db/db.cpp
expect_includer src/remote/server/websocket.h changed-headers

[ "$failed" = 0 ] && echo "lint: each mode lints the expected sources, never $skipped"
exit "$failed"
