#!/usr/bin/env bash
# Starts a throwaway PostgreSQL primary and one streaming standby for the
# tests, both on 127.0.0.1 on free ports, as start_cluster.sh starts one
# server (same owner, same roles and database, trust for loopback):
# initdb, a replication role, pg_basebackup -R, the standby started and
# caught up.
#   start_replicas.sh STATE_DIR
# writes, besides what start_cluster.sh writes for the primary,
# STATE_DIR/standby_conninfo and STATE_DIR/standby_superuser_conninfo.
# tests/pg/replica_ctl.sh stops, starts and promotes them; stop_cluster.sh
# stops both.
set -euo pipefail
state=${1:?usage: start_replicas.sh STATE_DIR}
me=start_replicas
. "$(dirname "$0")/new_cluster_dir.sh"

# Small WAL segments: the base backup and the catch-up stay quick.
"${run[@]}" "$bin/initdb" -D "$cluster/data" -U vordo --auth-local=trust --auth-host=trust \
  --encoding=UTF8 --locale=C.UTF-8 --wal-segsize=1 > "$cluster/initdb.log" 2>&1 ||
  { cat "$cluster/initdb.log" >&2; exit 1; }
logins_hba "$cluster/data"

settings() {
  echo "-c listen_addresses=127.0.0.1 -p $1 -c unix_socket_directories=$cluster -c fsync=off" \
       "-c full_page_writes=off -c max_connections=200 -c min_wal_size=2MB -c max_wal_size=32MB" \
       "-c wal_keep_size=16MB"
}

# Starts the server of data directory $1 on a free port (a few tries: the
# port may be taken between the choice and the start); its port on stdout.
start_on_free_port() {
  local data=$1 log=$2 attempt port
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    if "${run[@]}" "$bin/pg_ctl" -D "$data" -l "$log" -w -t 60 -o "$(settings "$port")" start > /dev/null; then
      echo "$port" > "$data/vordo_port"
      settings "$port" > "$data/vordo_options"
      echo "$port"
      return 0
    fi
  done
  cat "$log" >&2
  return 1
}

port=$(start_on_free_port "$cluster/data" "$cluster/server.log")
superuser="host=127.0.0.1 port=$port user=vordo dbname=postgres"
"$bin/psql" -X -q -v ON_ERROR_STOP=1 -d "$superuser" \
  -c "CREATE ROLE vordad_tests LOGIN NOSUPERUSER CREATEDB NOCREATEROLE" \
  -c "CREATE ROLE vordo_replicator LOGIN REPLICATION" \
  -c "CREATE DATABASE vordad_tests OWNER vordad_tests" "${logins_sql[@]}" >/dev/null

"${run[@]}" "$bin/pg_basebackup" -h 127.0.0.1 -p "$port" -U vordo_replicator -D "$cluster/standby" \
  -R -X stream -c fast > "$cluster/basebackup.log" 2>&1 ||
  { cat "$cluster/basebackup.log" >&2; exit 1; }
rm -f "$cluster/standby/vordo_port" "$cluster/standby/vordo_options"
standby_port=$(start_on_free_port "$cluster/standby" "$cluster/standby.log")

# Caught up: the primary sees the standby streaming, and the standby has
# replayed what the primary had written when it was asked.
caught_up=
for _ in $(seq 1 300); do
  lsn=$("$bin/psql" -X -At -d "$superuser" -c \
    "SELECT pg_current_wal_lsn() FROM pg_stat_replication WHERE state = 'streaming' LIMIT 1" 2>/dev/null || true)
  if [ -n "$lsn" ] && [ "$("$bin/psql" -X -At -d "host=127.0.0.1 port=$standby_port user=vordo dbname=postgres" \
       -c "SELECT pg_last_wal_replay_lsn() >= '$lsn'" 2>/dev/null || true)" = t ]; then
    caught_up=yes
    break
  fi
  sleep 0.1
done
if [ -z "$caught_up" ]; then
  echo "start_replicas: the standby did not catch up" >&2
  cat "$cluster/standby.log" >&2
  exit 1
fi

echo "$superuser" > "$state/superuser_conninfo"
echo "host=127.0.0.1 port=$port user=vordad_tests dbname=vordad_tests" > "$state/conninfo"
echo "host=127.0.0.1 port=$standby_port user=vordo dbname=postgres" > "$state/standby_superuser_conninfo"
echo "host=127.0.0.1 port=$standby_port user=vordad_tests dbname=vordad_tests" > "$state/standby_conninfo"
echo "start_replicas: PostgreSQL primary on 127.0.0.1:$port, standby on 127.0.0.1:$standby_port in $cluster"
