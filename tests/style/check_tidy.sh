#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every source file of a
# configured build and fails on any finding, printing each once.
#   check_tidy.sh BUILD_DIR [JOBS]
set -euo pipefail
build=${1:?usage: check_tidy.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
source=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v run-clang-tidy >/dev/null; then
  echo "check_tidy: clang-tidy is not installed (scripts/bootstrap installs it)" >&2
  exit 1
fi
[ -f "$build/compile_commands.json" ] || { echo "check_tidy: no $build/compile_commands.json" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j "$jobs" -quiet "^$source/(base|wire|driver|server|tests|fuzz|bench)/" \
  > "$log" 2>&1 || status=$?
# A finding in a header shows once per file that includes it.
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*:[0-9]+:[0-9]+: (warning|error):' | sort -u || true)
count=$(printf '%s' "$findings" | grep -c . || true)
if [ "$count" -gt 0 ] || [ "$status" -ne 0 ]; then
  printf '%s\n' "$findings"
  [ "$count" -gt 0 ] || sed 's/\x1b\[[0-9;]*m//g' "$log" | tail -n 40
  echo "clang-tidy: $count findings (fix them, or suppress one with NOLINT and a reason)"
  exit 1
fi
echo "clang-tidy: no findings in $(grep -c '"file"' "$build/compile_commands.json") files"
