#!/bin/sh
# Runs a command where the system's name lookups go to 127.0.0.1:53 alone (the test's own name server) and
# the hosts file maps one more name, lookup.hosts-file.test, to 127.0.0.1. Both files are bind-mounted in a
# mount namespace made here for the command alone, so the machine's own files are never covered, not even
# when the run is killed. It refuses to run outside a private network (see tests/e2e/in-private-network.sh),
# where a query to port 53 could only reach this machine.
# Usage: with-local-resolver.sh COMMAND [ARG...]
set -eu
# /proc/net/dev lists the interfaces of this process's own network namespace.
others=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); if ($1 != "lo") { printf "%s%s", sep, $1; sep = " " } }' /proc/net/dev)
if [ -n "$others" ]; then
    echo "with-local-resolver: refused: not in a private network (has $others); run it through" \
        "tests/e2e/in-private-network.sh" >&2
    exit 1
fi
# Runs in the new mount namespace only: the files live on a tmpfs that ends with it.
inside='
set -eu
T=$(mktemp -d)
mount -t tmpfs -o mode=0755 tmpfs "$T"
printf "nameserver 127.0.0.1\n" >"$T/resolv.conf"
{ cat /etc/hosts; printf "\n127.0.0.1 lookup.hosts-file.test\n"; } >"$T/hosts"
mount --bind "$T/resolv.conf" /etc/resolv.conf
mount --bind "$T/hosts" /etc/hosts
status=0
"$@" || status=$?
umount /etc/resolv.conf /etc/hosts "$T" 2>/dev/null || true
rmdir "$T" 2>/dev/null || true
exit "$status"
'
exec unshare --mount --propagation private sh -c "$inside" with-local-resolver "$@"
