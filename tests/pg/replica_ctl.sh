#!/usr/bin/env bash
# Stops, starts or promotes a server of start_replicas.sh, as its owner.
#   replica_ctl.sh STATE_DIR primary|standby stop|start|promote
set -euo pipefail
state=${1:?usage: replica_ctl.sh STATE_DIR primary|standby stop|start|promote}
node=${2:?} action=${3:?}
cluster=$(cat "$state/cluster")
bin=$(cat "$state/bin")
case "$node" in
  primary) data=$cluster/data log=$cluster/server.log ;;
  standby) data=$cluster/standby log=$cluster/standby.log ;;
  *) echo "replica_ctl: no server $node" >&2; exit 2 ;;
esac
run=()
[ "$(id -u)" -eq 0 ] && run=(runuser -u "$(stat -c %U "$cluster")" --)
case "$action" in
  stop) "${run[@]}" "$bin/pg_ctl" -D "$data" -m fast -w stop > /dev/null ;;
  promote) "${run[@]}" "$bin/pg_ctl" -D "$data" -w -t 60 promote > /dev/null ;;
  start)
    # Restarted with the settings it was first started with.
    "${run[@]}" "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 -o "$(cat "$data/vordo_options")" start > /dev/null ;;
  *) echo "replica_ctl: no action $action" >&2; exit 2 ;;
esac
