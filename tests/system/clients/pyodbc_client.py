# pyodbc against a vordad: python3 pyodbc_client.py DSN-STRING DRIVER-STRING.
# Every check asserts; the last line printed is "pyodbc: all checks passed".
import datetime
import decimal
import sys

import pyodbc

dsn_string, driver_string = sys.argv[1], sys.argv[2]
# The third argument names the engine behind vordad: its spelling of a type.
postgres = len(sys.argv) > 3 and sys.argv[3] == "postgres"
DOUBLE, VARBINARY, BIT, LONGVARCHAR = (
    ("DOUBLE PRECISION", "BYTEA", "BOOLEAN", "TEXT") if postgres else ("DOUBLE", "VARBINARY(20)", "BIT", "LONGVARCHAR"))


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


def utf8(cnxn):
    # The driver manager converts the wide calls with the locale's codeset;
    # UTF-8 in and out through the narrow calls keeps any text intact.
    cnxn.setdecoding(pyodbc.SQL_CHAR, encoding="utf-8")
    cnxn.setdecoding(pyodbc.SQL_WCHAR, encoding="utf-8")
    cnxn.setencoding(encoding="utf-8")
    return cnxn


# By data source, autocommit off (pyodbc's default).
cnxn = utf8(pyodbc.connect(dsn_string))
check(cnxn.autocommit, False, "autocommit default")
cur = cnxn.cursor()
cur.execute("CREATE TABLE py_values (i INTEGER, big BIGINT, f %s, d DECIMAL(12,3), s VARCHAR(200), "
            "b %s, dt DATE, tm TIME, ts TIMESTAMP, flag %s, long_text %s)" % (DOUBLE, VARBINARY, BIT, LONGVARCHAR))
cnxn.commit()

# Parameters of every Python type that maps, read back in the same types.
rows = [
    (42, 2 ** 62 + 7, 2.5, decimal.Decimal("12345.678"), "plain ascii", b"\x00\x01\xfe\xff",
     datetime.date(2024, 2, 29), datetime.time(13, 14, 15), datetime.datetime(2024, 2, 29, 13, 14, 15, 250000),
     True, "x" * 70000),
    (-2147483648, -(2 ** 63), -0.125, decimal.Decimal("-0.001"), "h\u00e9llo \u20ac \U0001F600", b"",
     datetime.date(1, 1, 1), datetime.time(0, 0, 0), datetime.datetime(1999, 12, 31, 23, 59, 59),
     False, "\u00e9" * 5000),
    (None,) * 11,
]
for row in rows:
    cur.execute("INSERT INTO py_values VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", row)
    check(cur.rowcount, 1, "rowcount of an insert")
cnxn.commit()

cur.execute("SELECT i, big, f, d, s, b, dt, tm, ts, flag, long_text FROM py_values "
            "ORDER BY CASE WHEN i IS NULL THEN 1 ELSE 0 END, i DESC")  # NULL last in either engine
check([c[0] for c in cur.description], ["i", "big", "f", "d", "s", "b", "dt", "tm", "ts", "flag", "long_text"],
      "description names")
check([c[1] for c in cur.description],
      [int, int, float, decimal.Decimal, str, bytearray, datetime.date, datetime.time, datetime.datetime, bool,
       str], "description types")
check(cur.description[4][3], 200, "description size of VARCHAR(200)")
got = cur.fetchall()
check(len(got), 3, "rows")
for fetched, sent in zip(got, [rows[0], rows[1], rows[2]]):
    check(tuple(fetched), sent, "row read back")

# fetchone, fetchmany, fetchall on one result.
cur.executemany("INSERT INTO py_values (i, s) VALUES (?, ?)", [(n, "many %d" % n) for n in range(100, 110)])
cnxn.commit()
cur.execute("SELECT i, s FROM py_values WHERE i >= ? ORDER BY i", 100)
check(tuple(cur.fetchone()), (100, "many 100"), "fetchone")
check([tuple(r) for r in cur.fetchmany(3)], [(101, "many 101"), (102, "many 102"), (103, "many 103")], "fetchmany")
check([r[0] for r in cur.fetchall()], list(range(104, 110)), "fetchall")
check(cur.fetchone(), None, "fetchone after the end")
# One result per statement: nextset ends it; skip moves over rows.
cur.execute("SELECT i FROM py_values WHERE i >= ? ORDER BY i", 100)
cur.skip(2)
check(cur.fetchone()[0], 102, "fetchone after skip")
check(cur.nextset(), False, "nextset")

# Row counts of changes.
cur.execute("UPDATE py_values SET s = ? WHERE i >= ?", "changed", 105)
check(cur.rowcount, 5, "rowcount of an update")
cur.execute("DELETE FROM py_values WHERE i = ?", 109)
check(cur.rowcount, 1, "rowcount of a delete")
cnxn.commit()

# Rollback and commit with autocommit off; then on.
cur.execute("INSERT INTO py_values (i) VALUES (?)", 500)
cnxn.rollback()
check(cur.execute("SELECT COUNT(*) FROM py_values WHERE i = 500").fetchone()[0], 0, "rolled back")
cur.execute("INSERT INTO py_values (i) VALUES (?)", 501)
cnxn.commit()
check(cur.execute("SELECT COUNT(*) FROM py_values WHERE i = 501").fetchone()[0], 1, "committed")
cnxn.autocommit = True
cur.execute("INSERT INTO py_values (i) VALUES (?)", 502)
cnxn.rollback()
check(cur.execute("SELECT COUNT(*) FROM py_values WHERE i = 502").fetchone()[0], 1, "autocommit keeps it")

# Catalogs.
tables = [t.table_name for t in cur.tables()]
if "py_values" not in tables:
    raise AssertionError("tables() lacks py_values: %r" % tables)
columns = [(c.column_name, c.data_type) for c in cur.columns(table="py_values")]
check([c[0] for c in columns], ["i", "big", "f", "d", "s", "b", "dt", "tm", "ts", "flag", "long_text"],
      "columns() names")
check(columns[0][1], pyodbc.SQL_INTEGER, "columns() type of i")

# Information the driver answers.
check(cnxn.getinfo(pyodbc.SQL_DRIVER_ODBC_VER), "02.00", "SQL_DRIVER_ODBC_VER")
for item in ("SQL_DRIVER_NAME", "SQL_DRIVER_VER", "SQL_DBMS_NAME", "SQL_DBMS_VER"):
    value = cnxn.getinfo(getattr(pyodbc, item))
    if not value:
        raise AssertionError("%s is empty" % item)

# Errors raise with the SQLSTATE and the server's message.
for sql, state in (("SELECT * FROM no_such_table", "42S02"), ("SELEKT 1", "42000")):
    try:
        cur.execute(sql)
    except pyodbc.Error as e:
        check(e.args[0], state, "SQLSTATE of " + sql)
        if "[QTX][Vorda ODBC Server]" not in e.args[1]:
            raise AssertionError("message of %s: %r" % (sql, e.args[1]))
    else:
        raise AssertionError(sql + " did not raise")
try:
    cur.execute("SELECT ?, ?", 1)
except pyodbc.ProgrammingError:
    pass
else:
    raise AssertionError("a missing parameter did not raise")
cnxn.close()

# By DRIVER= string, and the narrow default of pyodbc for ASCII text.
cnxn = pyodbc.connect(driver_string, autocommit=True)
cur = cnxn.cursor()
check(cur.execute("SELECT s FROM py_values WHERE i = ?", 42).fetchone()[0], "plain ascii", "by driver string")
check(cur.execute("SELECT COUNT(*) FROM py_values").fetchone()[0], 14, "rows seen by a second connection")
cnxn.close()
print("pyodbc: all checks passed")
