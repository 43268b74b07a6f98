#!/usr/bin/python3
"""LibreOffice's ODBC driver (sdbc:odbc:DSN) against a vordad, through a
headless office of its own: python3 libreoffice_client.py DSN USER PASSWORD
[KEYS], KEYS "present" when the server serves the catalogs (the default) or
"absent".

It starts soffice on a private profile and pipe, connects to it with
python3-uno, then through the office's SDBC driver manager runs a query and
a prepared statement with a parameter and reads the rows from the SDBC
result sets, then opens the table as Base does (its name quoted with the
quote the driver announces) and reads its primary key. The last line printed is "libreoffice: all checks passed";
any failed check exits with 1. The office is stopped whatever happens."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

STARTUP_SECONDS = 60


def check(got, expected, what):
    if got != expected:
        print(f"{what}: got {got!r}, expected {expected!r}")
        sys.exit(1)


def start_office(profile):
    pipe = f"vordo_lo_{os.getpid()}"
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         f"-env:UserInstallation=file://{profile}", f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + STARTUP_SECONDS
    while True:
        try:
            return office, resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except NoConnectException:
            if office.poll() is not None or time.monotonic() > deadline:
                print(f"soffice did not start (exit {office.poll()})")
                sys.exit(1)
            time.sleep(0.2)  # the office's pipe is polled until it listens


def rows(result, *getters):
    out = []
    while result.next():
        out.append(tuple(getattr(result, getter)(i + 1) for i, getter in enumerate(getters)))
    # Closed here, not when Python lets go of it: the office closes a
    # released result set's cursor later, on its own thread, and on a
    # prepared statement that cursor may by then be the next execution's.
    result.close()
    return out


def open_table(connection, keys):
    meta = connection.getMetaData()
    quote = meta.getIdentifierQuoteString()
    check(quote, '"' if keys == "present" else "|", "identifier quote")
    result = connection.createStatement().executeQuery(f"SELECT * FROM {quote}lo_items{quote}")
    check(rows(result, "getInt", "getString")[0], (1, "apple"), "the opened table")
    try:
        key = rows(meta.getPrimaryKeys(None, "", "lo_items"), "getString", "getString", "getString", "getString",
                   "getShort")
    except Exception as e:  # the office's SQLException: the driver manager refused
        check(keys, "absent", f"primary key ({e})")
        return
    # Without the catalogs the office shows no key (it asks the driver
    # manager which functions there are).
    check([(k[2], k[3], k[4]) for k in key], [("lo_items", "id", 1)] if keys == "present" else [], "primary key")


def run(context, dsn, user, password, keys):
    manager = context.ServiceManager.createInstanceWithContext("com.sun.star.sdbc.DriverManager", context)
    # Without CharSet the office sends and reads text in its own 8-bit
    # encoding, which the server would store as is; vordodbc's is UTF-8.
    info = (PropertyValue(Name="user", Value=user), PropertyValue(Name="password", Value=password),
            PropertyValue(Name="CharSet", Value="UTF-8"))
    connection = manager.getConnectionWithInfo(f"sdbc:odbc:{dsn}", info)
    try:
        statement = connection.createStatement()
        statement.executeUpdate("CREATE TABLE lo_items (id INTEGER PRIMARY KEY, name VARCHAR(20))")
        for i, name in ((1, "apple"), (2, "h\u00e9llo"), (3, "pear")):
            check(statement.executeUpdate(f"INSERT INTO lo_items VALUES ({i}, '{name}')"), 1, "insert count")
        result = statement.executeQuery("SELECT id, name FROM lo_items ORDER BY id")
        check(result.getMetaData().getColumnCount(), 2, "column count")
        check(result.getMetaData().getColumnName(2), "name", "column name")
        check(rows(result, "getInt", "getString"), [(1, "apple"), (2, "h\u00e9llo"), (3, "pear")], "query rows")

        prepared = connection.prepareStatement("SELECT id, name FROM lo_items WHERE id >= ? ORDER BY id")
        prepared.setInt(1, 2)
        check(rows(prepared.executeQuery(), "getInt", "getString"), [(2, "h\u00e9llo"), (3, "pear")],
              "prepared rows")
        prepared.setInt(1, 3)
        check(rows(prepared.executeQuery(), "getInt", "getString"), [(3, "pear")], "prepared rows again")
        open_table(connection, keys)
    finally:
        connection.close()


def main():
    dsn, user, password = sys.argv[1:4]
    keys = sys.argv[4] if len(sys.argv) > 4 else "present"
    profile = tempfile.mkdtemp(prefix="vordo_lo_profile_")
    office = None
    try:
        office, context = start_office(profile)
        try:
            run(context, dsn, user, password, keys)
        finally:
            try:
                context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context).terminate()
            except Exception:
                pass  # the bridge goes down with the office
        print("libreoffice: all checks passed")
    finally:
        if office is not None:
            try:
                office.wait(timeout=20)
            except subprocess.TimeoutExpired:
                office.kill()
                office.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
