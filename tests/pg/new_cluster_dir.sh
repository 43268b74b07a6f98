# Sourced by start_cluster.sh and start_replicas.sh: stops what an
# interrupted run left in STATE_DIR, finds PostgreSQL's programs and the
# user the servers run as (as root, the user of cluster_owner.sh, which
# scripts/bootstrap creates), makes the cluster's temporary directory and
# defines free_port. Expects $state
# (made absolute here) and $me (the calling script's name, for messages);
# sets bin, owner, run (the command prefix that runs as the owner) and
# cluster.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$state"
state=$(cd "$state" && pwd)

# A cluster left by an interrupted run goes first.
"$here/stop_cluster.sh" "$state" >/dev/null 2>&1 || true
mkdir -p "$state"

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "$me: PostgreSQL is not installed (scripts/bootstrap installs it)" >&2
  exit 1
fi

run=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  . "$here/cluster_owner.sh"
  owner=$pg_owner
  if ! id -u "$owner" >/dev/null 2>&1; then
    echo "$me: the user $owner the clusters run as is missing: run scripts/bootstrap first" >&2
    exit 1
  fi
  run=(runuser -u "$owner" --)
fi

cluster=$(mktemp -d /tmp/vordo-pg.XXXXXX)
chmod 700 "$cluster"
[ "$owner" = "$(id -un)" ] || chown "$owner" "$cluster"
echo "$cluster" > "$state/cluster"
echo "$bin" > "$state/bin"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The database of the tests of PostgreSQL's own logins, vordo_logins:
# there PostgreSQL asks every role for its password but the cluster's
# superuser and vordad_tests (vordad's own connection), and refuses the
# members of vordo_refused outright. Lines first: the first that matches
# decides. Written through the existing file, so its owner stays.
logins_hba() {
  local hba=$1/pg_hba.conf
  { printf '%s\n' "host vordo_logins vordo,vordad_tests 127.0.0.1/32 trust" \
      "host vordo_logins +vordo_refused 127.0.0.1/32 reject" \
      "host vordo_logins all 127.0.0.1/32 scram-sha-256"
    cat "$hba"; } > "$cluster/pg_hba.new"
  cat "$cluster/pg_hba.new" > "$hba"
  rm -f "$cluster/pg_hba.new"
}
logins_sql=(-c "CREATE ROLE vordo_refused NOLOGIN" -c "CREATE DATABASE vordo_logins"
            -c "GRANT CONNECT ON DATABASE vordo_logins TO vordad_tests")
