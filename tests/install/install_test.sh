#!/usr/bin/env bash
# cmake --install into a private prefix, with a private odbcinst.ini
# (ODBCSYSINI) and services file: the files land in their places, the
# driver is registered once however often the install runs, isql connects
# through that registration to the installed vordad, and the uninstall
# target takes everything out again.
# install_test.sh BUILD-DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

work=$(mktemp -d /tmp/vordo-install-XXXXXX)
trap 'stop_server; rm -rf "$work"' EXIT
prefix="$work/usr"
mkdir -p "$work/etc"
printf 'ssh             22/tcp\n' > "$work/etc/services"
export ODBCSYSINI="$work/etc" ODBCINSTINI=odbcinst.ini VORDODBC_SERVICES_FILE="$work/etc/services"
export VORDODBC_INI="$work/vordodbc.ini"
: > "$VORDODBC_INI"

for _ in 1 2; do
  cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "install"; }
done
for f in bin/vordad lib/odbc/libvordodbc.so lib/odbc/libvordodbcw.so share/vordodbc/sample.sql share/vordodbc/odbcinst.ini.in \
         share/vordodbc/vordodbc.services share/vordodbc/vordad.service share/vordodbc/vordad.conf.example \
         share/vordodbc/vordodbc-register share/doc/vordodbc/README.md; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
# The README links into docs/: every page of it goes along.
for doc in "$here"/../../docs/*.md; do
  [ -e "$prefix/share/doc/vordodbc/$(basename "$doc")" ] || fail "not installed: docs/$(basename "$doc")"
done

ini="$work/etc/odbcinst.ini"
[ "$(grep -c '^\[VORDODBC\]' "$ini")" = 1 ] || fail "driver section: $(cat "$ini")"
grep -qx "Driver=$prefix/lib/odbc/libvordodbc.so" "$ini" || fail "Driver key: $(cat "$ini")"
grep -qx "Setup=$prefix/lib/odbc/libvordodbc.so" "$ini" || fail "Setup key: $(cat "$ini")"
grep -qx "Threading=2" "$ini" || fail "Threading key: $(cat "$ini")"
grep -qx "UsageCount=1" "$ini" || fail "installing twice counts twice: $(cat "$ini")"
# The Unicode driver's own section, counted once too.
[ "$(grep -c '^\[VORDODBC Unicode\]' "$ini")" = 1 ] || fail "Unicode driver section: $(cat "$ini")"
odbcinst -q -d -n "VORDODBC Unicode" > "$work/wide_section" || fail "Unicode driver not registered"
grep -qx "Driver=$prefix/lib/odbc/libvordodbcw.so" "$work/wide_section" || fail "Unicode Driver key: $(cat "$ini")"
grep -qx "Setup=$prefix/lib/odbc/libvordodbcw.so" "$work/wide_section" || fail "Unicode Setup key: $(cat "$ini")"
grep -qx "UsageCount=1" "$work/wide_section" || fail "Unicode driver counted twice: $(cat "$ini")"
[ "$(grep -c '^vordodbc[[:space:]]*5480/tcp' "$work/etc/services")" = 1 ] || fail "services: $(cat "$work/etc/services")"

start_server "$prefix/bin/vordad" "$work" "$prefix/share/vordodbc/sample.sql"
printf '[installed]\nDriver = VORDODBC\nServer = 127.0.0.1\nService = %s\n' "$port" > "$work/odbc.ini"
printf '[installedw]\nDriver = VORDODBC Unicode\nServer = 127.0.0.1\nService = %s\n' "$port" >> "$work/odbc.ini"
check_query "$work/odbc.ini" installed
check_query "$work/odbc.ini" installedw
stop_server

cmake --build "$build" --target uninstall > "$work/uninstall.log" || { cat "$work/uninstall.log"; fail "uninstall"; }
grep -q '^\[VORDODBC' "$ini" && fail "still registered: $(cat "$ini")"
[ "$(cat "$work/etc/services")" = "ssh             22/tcp" ] || fail "services not restored: $(cat "$work/etc/services")"
left=$(find "$prefix" -type f -o -type d -name vordodbc)
[ -z "$left" ] || fail "files left: $left"
echo "install: all checks passed"
