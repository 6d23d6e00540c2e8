#!/bin/sh
# Runs a command on a private D-Bus session bus of its own, so that no test ever reaches the user's
# session. Tests that need the bus check LUMENHAVEN_TEST_PRIVATE_BUS, which only this script sets.
set -eu
unset DBUS_SESSION_BUS_ADDRESS
export LUMENHAVEN_TEST_PRIVATE_BUS=1
exec dbus-run-session -- "$@"
