#!/bin/sh
# Runs a command in a network namespace of its own where only loopback is up, so nothing the command starts
# (the program, its web engine, the test's loopback fakes) reaches another machine: an outside address fails
# at once as unreachable. Usage: in-private-network.sh COMMAND [ARG...]
# Root gets `unshare -n`; other users `unshare -rn` where unprivileged user namespaces are allowed. Where
# neither works it exits with 77, which CTest counts as a skip.
set -eu
if [ "${1:-}" = --inside ]; then
    shift
    ip link set lo up
    exec "$@"
fi
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    exec unshare -n sh "$0" --inside "$@"
fi
if unshare -rn true 2>/dev/null; then
    exec unshare -rn sh "$0" --inside "$@"
fi
echo "skipped: no private network namespace here (unshare -n needs root, unshare -rn unprivileged user namespaces)" >&2
exit 77
