#!/usr/bin/env bash
# Runs a command against the cluster of start_cluster.sh: VORDO_TEST_POSTGRES
# holds its connection string, PATH starts with its programs.
#   with_cluster.sh STATE_DIR COMMAND [ARGS...]
set -euo pipefail
state=${1:?usage: with_cluster.sh STATE_DIR COMMAND...}
shift
VORDO_TEST_POSTGRES=$(cat "$state/conninfo")
PATH="$(cat "$state/bin"):$PATH"
export VORDO_TEST_POSTGRES PATH
exec "$@"
