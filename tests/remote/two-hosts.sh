#!/bin/sh
# Runs a command on host "a" of two private network namespaces joined by a veth pair (a: 192.0.2.1/24 on
# veth-a, b: 192.0.2.2/24 on veth-b; documentation addresses, and nothing else is up, so nothing leaves
# them). Each host is a desktop as far as mDNS goes: a private system bus (its own dbus-daemon) and an
# avahi-daemon on it, with its own configuration, host name and runtime folder (a tmpfs over
# /run/avahi-daemon in the host's own mount namespace). Host a's daemon uses every interface, loopback
# included, as a desktop's does by default; host b's only its side of the link, so that what it publishes
# itself has one address (and lh-q0 to lh-q2, its ends of further links to host a that a test makes). Both
# publish IPv4 addresses only (not the links' fe80:: addresses too), so that a host name resolves to one
# address. Inside, the command gets:
#   DBUS_SYSTEM_BUS_ADDRESS       host a's bus (libavahi-client reaches host a's daemon through it)
#   LUMENHAVEN_TEST_TWO_HOSTS=1   the tests that need this setup skip themselves without it
#   LUMENHAVEN_TEST_PEER_BUS      host b's bus address (avahi-browse and avahi-publish on host b)
#   LUMENHAVEN_TEST_PEER_PID      a process in host b's namespaces (a thread joins its network with setns)
#   LUMENHAVEN_TEST_DAEMON        "sh <this script> --daemon a <dir>": (re)starts host a's daemon
#   LUMENHAVEN_TEST_REFUSING_DAEMON  the same, configured to refuse every program's services (a desktop
#                                 set to disable-user-service-publishing=yes)
#   LUMENHAVEN_TEST_FEW_GROUPS_DAEMON  the same, taking at most 4 objects (entry groups) from one program
#                                 (objects-per-client-max=4; the default is 1024)
# Usage: two-hosts.sh COMMAND [ARG...]. Exits 77 (a CTest skip) without root, unshare, nsenter or the
# daemons' programs; it never falls back to the real interfaces.
set -eu
. "$(dirname "$0")/private-system-bus.sh"

# Host NAME's bus in folder DIR/NAME, started in the current namespaces.
start_bus() {
    d="$2/$1"
    mkdir -p "$d"
    start_private_system_bus "$d" && return 0
    echo "two-hosts: host $1's bus did not start" >&2
    return 1
}
# Host NAME's daemon; a third argument "refusing" forbids publishing through it, "few-groups" lets one
# program have 4 objects at most.
start_daemon() {
    d="$2/$1"
    interfaces=""
    [ "$1" = b ] && interfaces="allow-interfaces=veth-b,lh-q0,lh-q1,lh-q2"
    refusing=""
    [ "${3:-}" = refusing ] && refusing="disable-user-service-publishing=yes"
    objects=""
    [ "${3:-}" = few-groups ] && objects="objects-per-client-max=4"
    cat >"$d/avahi.conf" <<CONF
[server]
host-name=host-$1
use-ipv4=yes
use-ipv6=no
$interfaces
$objects
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=no
$refusing
CONF
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$d/bus" avahi-daemon -f "$d/avahi.conf" --no-drop-root --no-chroot \
        --no-rlimits --no-proc-title -D 2>"$d/avahi.log"
    cp /run/avahi-daemon/pid "$d/avahi.pid"
}
stop_host() {
    d="$2/$1"
    avahi-daemon -k 2>/dev/null || true
    [ -f "$d/bus.pid" ] && kill "$(cat "$d/bus.pid")" 2>/dev/null || true
}
wait_for() {
    for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.05; done
    echo "two-hosts: timed out waiting for $1" >&2
    return 1
}
private_runtime() {
    mount --make-rprivate /
    mkdir -p /run/avahi-daemon
    mount -t tmpfs tmpfs /run/avahi-daemon
}

case "${1:-}" in
--daemon)
    # A running daemon is stopped first, and gone before the next one starts.
    avahi-daemon -k 2>/dev/null || true
    for _ in $(seq 100); do avahi-daemon -c 2>/dev/null || break; sleep 0.05; done
    start_daemon "$2" "$3" "${4:-}"
    exit
    ;;
--host-b)
    dir=$2
    a_pid=$3
    private_runtime
    touch "$dir/b-unshared"
    wait_for "$dir/veth"
    ip link set lo up
    ip addr add 192.0.2.2/24 dev veth-b
    ip link set veth-b up
    start_bus b "$dir"
    start_daemon b "$dir"
    touch "$dir/b-ready"
    # Until host a says stop, or is gone without saying it.
    while [ ! -e "$dir/stop" ] && kill -0 "$a_pid" 2>/dev/null; do sleep 0.1; done
    stop_host b "$dir"
    if [ ! -e "$dir/stop" ]; then
        # Host a was killed: its daemons would keep its namespace alive.
        for pid_file in "$dir"/a/*.pid; do
            [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null || true
        done
        rm -rf "$dir"
    fi
    exit 0
    ;;
--host-a)
    shift
    dir=$(mktemp -d)
    private_runtime
    unshare -n -m sh "$0" --host-b "$dir" $$ &
    b_pid=$!
    # The daemons outlive this shell unless stopped, keeping the namespaces alive: stop them on any end.
    trap 'touch "$dir/stop"; stop_host a "$dir"; wait "$b_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
    trap 'exit 1' INT TERM
    wait_for "$dir/b-unshared"
    ip link set lo up
    ip link add veth-a type veth peer name veth-b netns "$b_pid"
    ip addr add 192.0.2.1/24 dev veth-a
    ip link set veth-a up
    touch "$dir/veth"
    start_bus a "$dir"
    start_daemon a "$dir"
    wait_for "$dir/b-ready"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/a/bus" LUMENHAVEN_TEST_TWO_HOSTS=1 \
        LUMENHAVEN_TEST_PEER_BUS="unix:path=$dir/b/bus" LUMENHAVEN_TEST_PEER_PID="$b_pid" \
        LUMENHAVEN_TEST_DAEMON="sh $0 --daemon a $dir" \
        LUMENHAVEN_TEST_REFUSING_DAEMON="sh $0 --daemon a $dir refusing" \
        LUMENHAVEN_TEST_FEW_GROUPS_DAEMON="sh $0 --daemon a $dir few-groups"
    "$@"
    exit
    ;;
esac

for program in unshare nsenter ip dbus-daemon avahi-daemon avahi-browse avahi-publish; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "skipped: $program is missing" >&2
        exit 77
    fi
done
if [ "$(id -u)" != 0 ] || ! unshare -n -m true 2>/dev/null; then
    echo "skipped: two private hosts need root (unshare -n -m, a veth pair, avahi-daemon)" >&2
    exit 77
fi
exec unshare -n -m sh "$0" --host-a "$@"
