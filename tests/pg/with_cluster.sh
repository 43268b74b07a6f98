#!/usr/bin/env bash
# Runs a command against the cluster of start_cluster.sh: VORDO_TEST_POSTGRES
# holds the connection string of the tests' role (no superuser),
# VORDO_TEST_POSTGRES_SUPERUSER the cluster's superuser's, PATH starts with
# its programs; with the servers of start_replicas.sh also
# VORDO_TEST_POSTGRES_STANDBY (the standby's, for the same role) and
# VORDO_TEST_PG_STATE (STATE_DIR, for replica_ctl.sh).
#   with_cluster.sh STATE_DIR COMMAND [ARGS...]
set -euo pipefail
state=${1:?usage: with_cluster.sh STATE_DIR COMMAND...}
shift
VORDO_TEST_POSTGRES=$(cat "$state/conninfo")
VORDO_TEST_POSTGRES_SUPERUSER=$(cat "$state/superuser_conninfo")
PATH="$(cat "$state/bin"):$PATH"
export VORDO_TEST_POSTGRES VORDO_TEST_POSTGRES_SUPERUSER PATH
if [ -f "$state/standby_conninfo" ]; then
  VORDO_TEST_POSTGRES_STANDBY=$(cat "$state/standby_conninfo")
  VORDO_TEST_PG_STATE=$(cd "$state" && pwd)
  export VORDO_TEST_POSTGRES_STANDBY VORDO_TEST_PG_STATE
fi
exec "$@"
