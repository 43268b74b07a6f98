#!/usr/bin/env bash
# Starts a throwaway PostgreSQL cluster for the tests: initdb in a new
# temporary directory, listening only on 127.0.0.1 on a free port, unix
# sockets inside that directory, trust for loopback. As root the cluster
# runs as the unprivileged user of cluster_owner.sh, which scripts/bootstrap
# creates.
#   start_cluster.sh STATE_DIR
# writes STATE_DIR/conninfo (a libpq connection string for vordad_tests, a
# role that is no superuser and may only create databases, as vordad's own
# role should be), STATE_DIR/superuser_conninfo (the cluster's superuser,
# for the tests that need one), STATE_DIR/bin (the PostgreSQL program
# directory) and STATE_DIR/cluster (the temporary directory, for
# stop_cluster.sh).
set -euo pipefail
state=${1:?usage: start_cluster.sh STATE_DIR}
me=start_cluster
. "$(dirname "$0")/new_cluster_dir.sh"

"${run[@]}" "$bin/initdb" -D "$cluster/data" -U vordo --auth-local=trust --auth-host=trust \
  --encoding=UTF8 --locale=C.UTF-8 > "$cluster/initdb.log" 2>&1 ||
  { cat "$cluster/initdb.log" >&2; exit 1; }
logins_hba "$cluster/data"

# The port may be taken between the choice and the start: try a few.
for attempt in 1 2 3 4 5; do
  port=$(free_port)
  if "${run[@]}" "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$cluster -c fsync=off -c max_connections=200" \
       start > /dev/null; then
    superuser="host=127.0.0.1 port=$port user=vordo dbname=postgres"
    "$bin/psql" -X -q -v ON_ERROR_STOP=1 -d "$superuser" \
      -c "CREATE ROLE vordad_tests LOGIN NOSUPERUSER CREATEDB NOCREATEROLE" \
      -c "CREATE DATABASE vordad_tests OWNER vordad_tests" "${logins_sql[@]}" >/dev/null
    echo "$superuser" > "$state/superuser_conninfo"
    echo "host=127.0.0.1 port=$port user=vordad_tests dbname=vordad_tests" > "$state/conninfo"
    echo "start_cluster: PostgreSQL on 127.0.0.1:$port in $cluster"
    exit 0
  fi
done
cat "$cluster/server.log" >&2
exit 1
