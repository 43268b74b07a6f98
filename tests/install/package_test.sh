#!/usr/bin/env bash
# The Debian package on this machine: it installs with dpkg, its postinst
# registers the driver in /etc/odbcinst.ini and adds the vordodbc service,
# isql connects through that system configuration to the packaged vordad,
# and dpkg --purge takes everything out again. Changes /etc, so it needs root and
# runs only when asked for (ctest -L package); it exits 77 (skipped) without
# root or when a vordodbc driver is already there, which it never touches.
# package_test.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

[ "$(id -u)" = 0 ] || { echo "skipped: needs root"; exit 77; }
unset ODBCSYSINI ODBCINSTINI ODBCINI
if dpkg-query -W -f='${Status}' vordodbc 2>/dev/null | grep -q installed || odbcinst -q -d -n VORDODBC >/dev/null 2>&1 ||
   getent services vordodbc >/dev/null; then
  echo "skipped: a vordodbc driver, package or service is already installed"
  exit 77
fi

work=$(mktemp -d /tmp/vordo-package-XXXXXX)
installed=""
cleanup() {
  stop_server
  [ -n "$installed" ] && dpkg --purge vordodbc > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/pkg" > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/vordodbc_*.deb)
installed=yes
dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

odbcinst -q -d -n VORDODBC > "$work/section" || fail "postinst did not register the driver"
library=$(sed -n 's/^Driver=//p' "$work/section")
[ -f "$library" ] || fail "the registered driver $library does not exist"
grep -q "^Setup=$library\$" "$work/section" || fail "Setup: $(cat "$work/section")"
odbcinst -q -d -n "VORDODBC Unicode" > "$work/wide_section" || fail "postinst did not register the Unicode driver"
wide_library=$(sed -n 's/^Driver=//p' "$work/wide_section")
[ "$wide_library" = "$(dirname "$library")/libvordodbcw.so" ] || fail "Unicode driver: $(cat "$work/wide_section")"
[ -f "$wide_library" ] || fail "the registered Unicode driver $wide_library does not exist"
[ "$(getent services vordodbc | awk '{print $2}')" = 5480/tcp ] || fail "no vordodbc service"
[ -x /usr/bin/vordad ] || fail "no /usr/bin/vordad"

export VORDODBC_INI="$work/vordodbc.ini"
: > "$VORDODBC_INI"
start_server /usr/bin/vordad "$work" /usr/share/vordodbc/sample.sql
printf '[packaged]\nDriver = VORDODBC\nServer = 127.0.0.1\nService = %s\n' "$port" > "$work/odbc.ini"
printf '[packagedw]\nDriver = VORDODBC Unicode\nServer = 127.0.0.1\nService = %s\n' "$port" >> "$work/odbc.ini"
check_query "$work/odbc.ini" packaged
check_query "$work/odbc.ini" packagedw
stop_server

dpkg --purge vordodbc > "$work/dpkg-purge.log" 2>&1 || { cat "$work/dpkg-purge.log"; fail "dpkg --purge"; }
installed=""
odbcinst -q -d -n VORDODBC > /dev/null 2>&1 && fail "still registered after removal"
odbcinst -q -d -n "VORDODBC Unicode" > /dev/null 2>&1 && fail "Unicode driver still registered after removal"
getent services vordodbc > /dev/null && fail "service entry left after removal"
for f in /usr/bin/vordad "$library" "$wide_library" /usr/share/vordodbc/vordodbc-register; do
  [ -e "$f" ] && fail "left after removal: $f"
done
dpkg-query -W vordodbc > /dev/null 2>&1 && fail "dpkg still knows the package after the purge"
echo "package: all checks passed"
