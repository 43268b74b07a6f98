#!/usr/bin/env bash
# Fails when a test or fixture would make a system user or group itself:
# fixtures start in parallel, so what the machine needs is made once, by
# scripts/bootstrap, before any test starts. Names each file and line.
#   check_fixtures.sh SOURCE_DIR
set -euo pipefail
source=${1:?usage: check_fixtures.sh SOURCE_DIR}
cd "$source"
pattern='\b(useradd|adduser|groupadd|addgroup|usermod|newusers)\b'
# This check names the commands itself.
if hits=$(grep -rnIE "$pattern" tests | grep -v '^tests/style/check_fixtures.sh:'); then
  echo "These lines make users or groups inside the tests; make them in scripts/bootstrap instead:"
  echo "$hits"
  exit 1
fi
echo "no test makes a user or group"
