#!/bin/sh
# Runs a command in a network and mount namespace of its own where only loopback is up, so nothing the
# command starts (the program, its web engine, the test's loopback fakes) reaches another machine: an
# outside address fails at once as unreachable. It gets a process namespace of its own too, with its own
# /proc: the program's running-game probe reads every process of its user, so a run sees only its own
# stand-in games, never another run's at the same time. Whatever the run leaves behind would end with the
# namespace unseen, so a run fails when a process of it (the program's children and helpers included) is
# still alive LEFTOVER_GRACE seconds after the command ended (default 5: a session bus or a display server
# that its wrapper stopped gets that long to go).
# Usage: in-private-network.sh COMMAND [ARG...]
# Inside, the run has a certificate authority of its own, made fresh here: a server certificate for
# 127.0.0.1 signed by it (LUMENHAVEN_E2E_TLS_DIR holds server.pem and server.key), and the system's CA
# bundle with it added, bind-mounted over the system's bundle in this mount namespace only, so that the
# program's TLS clients, verification on, trust loopback fakes that serve https and nothing else changes.
# Root gets `unshare -n -m -p`; other users `unshare -rnmp` where unprivileged user namespaces are allowed. Where
# neither works it exits with 77, which CTest counts as a skip.
set -eu
BUNDLE=/etc/ssl/certs/ca-certificates.crt
# Sets $left to the processes of this namespace still alive but this shell (its PID 1), waiting up to the
# grace for them to end; false when some are left. A process has ended when every thread of it is a zombie:
# it only waits to be reaped by this shell. A zombie leader alone is not enough, since a process whose main
# thread ended while others run shows its leader so. Reads /proc with the shell's own builtins, so that
# nothing it starts is counted.
all_zombies() {
    for task in "$1"/task/[0-9]*; do
        stat=""
        read -r stat 2>/dev/null <"$task/stat" || continue
        rest=${stat##*) }
        [ "${rest%% *}" = Z ] || return 1
    done
    return 0
}

left_running() {
    tries=$(( ${LEFTOVER_GRACE:-5} * 10 ))
    while :; do
        left=""
        for entry in /proc/[0-9]*; do
            pid=${entry#/proc/}
            [ "$pid" = "$$" ] && continue
            [ -d "$entry" ] || continue
            all_zombies "$entry" && continue
            left="$left $pid"
        done
        [ -z "$left" ] && return 0
        [ "$tries" -le 0 ] && return 1
        tries=$((tries - 1))
        sleep 0.1
    done
}

if [ "${1:-}" = --inside ]; then
    shift
    ip link set lo up
    mount --make-rprivate /
    T=$(mktemp -d)
    # A tmpfs, so the keys live in memory and vanish with the namespace.
    mount -t tmpfs -o mode=0700 tmpfs "$T"
    if command -v openssl >/dev/null 2>&1 && [ -f "$BUNDLE" ]; then
        (
            cd "$T"
            openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
                -subj "/CN=Lumenhaven test run CA" -keyout ca.key -out ca.pem 2>/dev/null
            openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
                -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
            printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >ext.cnf
            openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
                -extfile ext.cnf -out server.pem 2>/dev/null
            rm -f ca.key server.csr ext.cnf
            cat "$BUNDLE" ca.pem >bundle.crt
        )
        mount --bind "$T/bundle.crt" "$BUNDLE"
        export LUMENHAVEN_E2E_TLS_DIR="$T"
    fi
    status=0
    "$@" || status=$?
    if ! left_running; then
        echo "in-private-network: the run left these processes behind:" >&2
        for pid in $left; do
            # A zombie leader has no command line left: its name stands in.
            what=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)
            [ -n "$what" ] || what="[$(cat "/proc/$pid/comm" 2>/dev/null)]"
            printf '  %s %s\n' "$pid" "$what" >&2
        done
        [ "$status" = 0 ] && status=1
    fi
    umount "$BUNDLE" 2>/dev/null || true
    umount "$T" 2>/dev/null || true
    rmdir "$T" 2>/dev/null || true
    exit "$status"
fi
PRIVATE="--net --mount --pid --fork --mount-proc"
if [ "$(id -u)" = 0 ] && unshare $PRIVATE true 2>/dev/null; then
    exec unshare $PRIVATE sh "$0" --inside "$@"
fi
if unshare --map-root-user $PRIVATE true 2>/dev/null; then
    exec unshare --map-root-user $PRIVATE sh "$0" --inside "$@"
fi
echo "skipped: no private namespaces here (unshare -nmp needs root, unshare -rnmp unprivileged user namespaces)" >&2
exit 77
