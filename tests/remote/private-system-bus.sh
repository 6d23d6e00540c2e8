# Sourced by with-system-bus.sh and two-hosts.sh, which run as `sh SCRIPT` from this folder.
# start_private_system_bus DIR: starts, in the background of the calling shell, a dbus-daemon of the system
# type on the socket DIR/bus, with its configuration in DIR/bus.conf; anyone may own any name and call
# anyone there. Its pid goes to $bus_pid and DIR/bus.pid. Returns 1 when the socket is not there within 5 s.
start_private_system_bus() {
    cat >"$1/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$1/bus.conf" --nofork --nopidfile >/dev/null 2>&1 &
    bus_pid=$!
    echo "$bus_pid" >"$1/bus.pid"
    for _ in $(seq 100); do [ -S "$1/bus" ] && return 0; sleep 0.05; done
    return 1
}
