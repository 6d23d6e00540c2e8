#!/bin/sh
# Runs a command in a private network namespace where only loopback exists, up and with multicast on, so
# an mDNS responder and a query client can meet on lo and nothing reaches a real network. Sets
# LUMENHAVEN_TEST_NETNS=1 inside; the tests that need the namespace skip themselves without it.
# Usage: in-netns.sh COMMAND [ARG...]. Exits 77 (a CTest skip) where no namespace can be made; it never
# falls back to the real interfaces.
set -eu
if [ "${1:-}" = --inside ]; then
    shift
    ip link set lo up
    ip link set lo multicast on
    export LUMENHAVEN_TEST_NETNS=1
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
