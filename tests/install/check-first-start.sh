#!/bin/sh
# Installs BUILD_DIR's program with DESTDIR into a fresh folder (PREFIX /usr/local, as make install) and
# starts the installed program as a new user would: under Xvfb, from an empty home, in a private network
# where only loopback is up. It must show its first gate in a visible window and end on SIGTERM within the
# exit bound with status 0 (tests/e2e/first_start_test.cpp drives it). A failure names its step.
# Usage: check-first-start.sh BUILD_DIR TEST_E2E. Exits 77 (a CTest skip) without xvfb-run or without a
# private network.
set -eu
build=$1
driver=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "skipped: xvfb-run is missing (scripts/install-deps installs it)" >&2
    exit 77
fi
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failed() {
    echo "first start failed at step: $1" >&2
    exit "${2:-1}"
}

DESTDIR="$T/root" cmake --install "$build" --prefix /usr/local >"$T/install.log" 2>&1 || {
    cat "$T/install.log" >&2
    failed install
}
program="$T/root/usr/local/bin/lumenhaven"
[ -x "$program" ] || failed install

# Under the sanitizers (ASAN_OPTIONS set) this run checks memory errors but not leaks. On X, Qt draws the
# window through OpenGL, which loads Mesa's driver (dri/swrast_dri.so); the driver keeps a few blocks,
# allocated as Qt flushes the window, referenced from its own data until the display closes at the exit,
# when it is unloaded, before the leak check: they then read as leaks from an "<unknown module>", and no
# suppression can name a module that is gone. The program's other runs have no X and keep the check.
leaks=
if [ -n "${ASAN_OPTIONS:-}" ]; then
    leaks="ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0"
fi

status=0
sh "$here/../e2e/in-private-network.sh" xvfb-run -a -s "-screen 0 1280x800x24" \
    env ${leaks:+"$leaks"} LUMENHAVEN_FIRST_START_PROGRAM="$program" "$driver" --gtest_filter='FirstStart.*' ||
    status=$?
case $status in
0) echo "first start: the installed program showed its first gate and ended on SIGTERM with status 0" ;;
77) exit 77 ;;
*) failed "start, first gate or exit (the test's output above names which)" "$status" ;;
esac
