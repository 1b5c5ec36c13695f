#!/bin/sh
# Runs the command given inside a private network namespace with lo up and a veth pair (10.77.0.1/24 and
# 10.77.0.2/24), so that a scan's broadcasts never leave this computer; exits 77 (skipped) with the reason
# where no such namespace can be made.
if ! command -v unshare >/dev/null 2>&1 || ! command -v ip >/dev/null 2>&1; then
  echo "skipped: unshare or ip is missing"
  exit 77
fi
if ! unshare -n true 2>/dev/null; then
  echo "skipped: a private network namespace is not allowed here (unshare -n needs root)"
  exit 77
fi
# In the namespace the kernel's own outgoing ports start above every port a test listens on (the game's
# 47624 and the runs' 47631 on): a guest's connection could otherwise take a port that a host started
# later must listen on, and that host fail with "port already in use".
exec unshare -n sh -c '
  ip link set lo up || { echo "skipped: lo cannot be brought up"; exit 77; }
  echo "50000 60999" >/proc/sys/net/ipv4/ip_local_port_range 2>/dev/null ||
    echo "the outgoing port range cannot be set here"
  if ip link add qorv0 type veth peer name qorv1 2>/dev/null; then
    ip addr add 10.77.0.1/24 dev qorv0 && ip addr add 10.77.0.2/24 dev qorv1 &&
      ip link set qorv0 up && ip link set qorv1 up || exit 1
  else
    echo "no veth pair here: the scan runs over lo alone"
  fi
  QOR_NET_NAMESPACE=1 exec "$@"' sh "$@"
