#!/bin/sh
# Runs a command with a private system bus of its own (a dbus-daemon with its own configuration, on a socket
# in a temporary folder) and nothing on it, so that a test can put a stand-in for a system service there.
# Inside, the command gets:
#   DBUS_SYSTEM_BUS_ADDRESS       the private bus (libavahi-client reaches "the daemon" through it)
#   LUMENHAVEN_TEST_SYSTEM_BUS=1  the tests that need this bus skip themselves without it
# Usage: with-system-bus.sh COMMAND [ARG...]. Exits 77 (a CTest skip) without dbus-daemon.
set -eu
. "$(dirname "$0")/private-system-bus.sh"
if ! command -v dbus-daemon >/dev/null 2>&1; then
    echo "skipped: dbus-daemon is missing" >&2
    exit 77
fi
dir=$(mktemp -d)
bus_pid=""
trap 'kill "$bus_pid" 2>/dev/null || true; wait "$bus_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
trap 'exit 1' INT TERM
if ! start_private_system_bus "$dir"; then
    echo "with-system-bus: the bus did not start" >&2
    exit 1
fi
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus" LUMENHAVEN_TEST_SYSTEM_BUS=1
# Not exec: the trap stops the bus once the command has ended.
status=0
"$@" || status=$?
exit "$status"
