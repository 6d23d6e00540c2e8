#!/bin/sh
# Runs a command with a private system bus of its own (a dbus-daemon with its own configuration, on a socket
# in a temporary folder) and nothing on it, so that a test can put a stand-in for a system service there.
# The command runs in a network namespace of its own where, besides loopback, only announce0 is up: one end of
# a veth pair (198.51.100.1/24, a documentation address; nothing is behind it), so that the responder has
# one interface to announce on, whatever links the machine has (none in a private-network run).
# Inside, the command gets:
#   DBUS_SYSTEM_BUS_ADDRESS       the private bus (libavahi-client reaches "the daemon" through it)
#   LUMENHAVEN_TEST_SYSTEM_BUS=1  the tests that need this bus skip themselves without it
# Usage: with-system-bus.sh COMMAND [ARG...]. Exits 77 (a CTest skip) without dbus-daemon, ip or a network
# namespace (see in-netns.sh).
set -eu
. "$(dirname "$0")/private-system-bus.sh"

if [ "${1:-}" = --inside ]; then
    shift
    ip link add announce0 type veth peer name announce1
    ip addr add 198.51.100.1/24 dev announce0
    # Only this end is up, so that it is the one interface announced on.
    ip link set announce0 up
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
fi

for program in dbus-daemon ip; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "skipped: $program is missing" >&2
        exit 77
    fi
done
# in-netns.sh makes the namespace, with loopback up, or skips where none can be made.
exec sh "$(dirname "$0")/in-netns.sh" sh "$0" --inside "$@"
