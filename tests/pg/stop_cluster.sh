#!/usr/bin/env bash
# Stops the cluster of start_cluster.sh (or start_replicas.sh) and removes
# its directory.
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
# The primary, and the standby of start_replicas.sh.
for data in "$cluster/data" "$cluster/standby"; do
  if [ -n "$bin" ] && [ -f "$data/postmaster.pid" ]; then
    run=()
    [ "$(id -u)" -eq 0 ] && run=(runuser -u "$(stat -c %U "$cluster")" --)
    "${run[@]}" "$bin/pg_ctl" -D "$data" -m fast -w stop > /dev/null
  fi
done
rm -rf "$cluster"
rm -f "$state/cluster" "$state/bin" "$state/conninfo" "$state/superuser_conninfo" \
  "$state/standby_conninfo" "$state/standby_superuser_conninfo"
echo "stop_cluster: stopped"
