# Shared steps of the installation tests (sourced).

fail() { echo "FAIL: $*" >&2; exit 1; }

server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}

# start_server VORDAD DIR: vordad on 127.0.0.1, on a port the kernel picks,
# on a fresh copy of the installed sample database; sets $port.
start_server() {
  "$1" --listen 127.0.0.1 --port 0 --database "$2/sample.db" --init "$3" --log "$2/vordad.log" > "$2/vordad.out" &
  server_pid=$!
  port=""
  # vordad prints its port once it accepts connections.
  for _ in $(seq 1 200); do
    port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$2/vordad.out" | head -1)
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$2/vordad.log" >&2 2>/dev/null || true
  fail "vordad did not start"
}

# check_query ODBCINI-FILE DSN: isql reaches the sample database through the
# driver named in the odbcinst.ini the registration wrote.
check_query() {
  out=$(echo "SELECT code, name FROM departments ORDER BY id" | ODBCINI="$1" isql -b -d'|' -c "$2" demo demo) ||
    fail "isql failed: $out"
  echo "$out" | grep -q '^ENG|' || fail "unexpected isql output: $out"
  echo "$out"
}
