#!/bin/sh
# Runs a command inside a private D-Bus session with a freshly unlocked gnome-keyring, in a throw-away home,
# so that no test ever reaches the user's own keyring. Tests that need the keyring check
# LUMENHAVEN_TEST_SECRET_SERVICE, which only this script sets.
set -eu
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export HOME="$T/home" XDG_DATA_HOME="$T/home/.local/share" XDG_CONFIG_HOME="$T/home/.config" \
    XDG_CACHE_HOME="$T/home/.cache" XDG_RUNTIME_DIR="$T/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export GSETTINGS_BACKEND=memory LUMENHAVEN_TEST_SECRET_SERVICE=1
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# --unlock creates the "login" keyring with the password from stdin and unlocks it; the daemon ends with
# the session bus.
dbus-run-session -- sh -c '
    printf %s test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' sh "$@"
