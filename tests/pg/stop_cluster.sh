#!/usr/bin/env bash
# Stops the cluster of start_cluster.sh and removes its directory.
#   stop_cluster.sh STATE_DIR
set -uo pipefail
state=${1:?usage: stop_cluster.sh STATE_DIR}
[ -f "$state/cluster" ] || exit 0
cluster=$(cat "$state/cluster")
bin=$(cat "$state/bin" 2>/dev/null || true)
case "$cluster" in
  /tmp/vordo-pg.*) ;;
  *) echo "stop_cluster: $cluster is not a test cluster" >&2; exit 1 ;;
esac
if [ -n "$bin" ] && [ -f "$cluster/data/postmaster.pid" ]; then
  run=()
  [ "$(id -u)" -eq 0 ] && run=(runuser -u "$(stat -c %U "$cluster")" --)
  "${run[@]}" "$bin/pg_ctl" -D "$cluster/data" -m fast -w stop > /dev/null
fi
rm -rf "$cluster"
rm -f "$state/cluster" "$state/bin" "$state/conninfo" "$state/superuser_conninfo"
echo "stop_cluster: stopped"
