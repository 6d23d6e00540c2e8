#!/bin/sh
# Runs a command as on a desktop with a panel: an X server of its own (Xvfb) for the xcb platform, and a
# private D-Bus session bus where the test puts its own tray host. Tests that need it check
# LUMENHAVEN_TEST_PRIVATE_BUS and the platform, which only this script sets. Exits 77 (a CTest skip) without
# xvfb-run.
set -eu
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "skipped: xvfb-run is missing (scripts/install-deps installs it)" >&2
    exit 77
fi
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
export LUMENHAVEN_TEST_PRIVATE_BUS=1 QT_QPA_PLATFORM=xcb
# Under AddressSanitizer: on X, blocks that the suppressed libraries keep until the exit are allocated inside
# libxcb, which has no frame pointers, so the fast unwind stops there and the leak check cannot see who made
# them. Unwinding allocations in full lets the suppressions match.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
exec xvfb-run -a -s "-nolisten tcp -screen 0 1280x800x24" dbus-run-session -- "$@"
