# pyodbc reading the values whose descriptions used to spoil them:
# python3 pyodbc_values_client.py DSN-STRING ENGINE (sqlite or postgres).
# Every check asserts; the last line printed is "pyodbc values: all checks
# passed".
import datetime
import decimal
import sys

import pyodbc

dsn_string, engine = sys.argv[1], sys.argv[2]
postgres = engine == "postgres"


def check(got, expected, what):
    if got != expected or type(got) is not type(expected):
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


cnxn = pyodbc.connect(dsn_string, autocommit=True)
# The narrow calls with UTF-8, as docs/clients.md says for this driver.
cnxn.setdecoding(pyodbc.SQL_CHAR, encoding="utf-8")
cnxn.setdecoding(pyodbc.SQL_WCHAR, encoding="utf-8")
cnxn.setencoding(encoding="utf-8")
cur = cnxn.cursor()


def one(sql, *parameters):
    cur.execute(sql, *parameters)
    row = cur.fetchone()
    cur.fetchall()
    return row[0]


# A CHAR is blank-padded to its length, on either engine.
cur.execute("CREATE TABLE py_chars (k INTEGER, c CHAR(20))")
cur.execute("INSERT INTO py_chars VALUES (1, 'one'), (2, ?)", "日本")
check(one("SELECT c FROM py_chars WHERE k = 1"), "one" + " " * 17, "char(20) holding 'one'")
# 20 characters are 24 bytes here: the driver keeps them all.
check(one("SELECT c FROM py_chars WHERE k = 2"), "日本" + " " * 18, "char(20) holding two characters of three bytes")
# SQLite keeps a text longer than its CHAR's length: it comes whole.
if not postgres:
    cur.execute("INSERT INTO py_chars VALUES (3, ?)", "x" * 30)
    check(one("SELECT c FROM py_chars WHERE k = 3"), "x" * 30, "char(20) holding 30 characters on SQLite")

if postgres:
    # Character expressions without a length come whole.
    check(one("SELECT N'我的'"), "我的", "N'...'")
    check(one("SELECT 'foobar'::bpchar"), "foobar", "bpchar without a length")
    check(one("SELECT 'foobar'::varchar"), "foobar", "varchar without a length")
    # money as its exact number.
    cur.execute("CREATE TABLE py_money (k INTEGER, m money)")
    cur.execute("INSERT INTO py_money VALUES (1, '1234.56'), (2, '-0.01'), (3, ?)", decimal.Decimal("98765.43"))
    cur.execute("SELECT m FROM py_money ORDER BY k")
    check(cur.description[0][1], decimal.Decimal, "money's Python type")
    check([r[0] for r in cur.fetchall()],
          [decimal.Decimal("1234.56"), decimal.Decimal("-0.01"), decimal.Decimal("98765.43")], "money values")
    check(one("SELECT 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid"), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "uuid")
    check(one("SELECT '1 year 2 months 3 days 04:05:06'::interval"), "P1Y2M3DT4H5M6S", "interval")
    check(one("SELECT '{\"a\": [1, 2]}'::jsonb"), '{"a": [1, 2]}', "jsonb")
    check(one("SELECT ARRAY[1, 2, 3]"), "{1,2,3}", "an array")
    cur.execute("SET TimeZone = 'UTC'")
    check(one("SELECT '2001-02-03 04:05:06+02'::timestamptz"), datetime.datetime(2001, 2, 3, 2, 5, 6),
          "timestamptz in the session's zone")
else:
    # SQLite's REAL is a double: nothing narrows it on the way.
    cur.execute("CREATE TABLE py_ratings (k INTEGER, rating REAL, f FLOAT, d DOUBLE)")
    cur.execute("INSERT INTO py_ratings VALUES (1, 4.8, 4.8, 4.8), (2, 123456789.123, 123456789.123, 123456789.123)")
    cur.execute("INSERT INTO py_ratings VALUES (3, ?, ?, ?)", 0.1, 0.1, 0.1)
    cur.execute("SELECT rating, f, d FROM py_ratings ORDER BY k")
    check([d[1] for d in cur.description], [float, float, float], "floating columns' Python type")
    check([tuple(r) for r in cur.fetchall()],
          [(4.8, 4.8, 4.8), (123456789.123, 123456789.123, 123456789.123), (0.1, 0.1, 0.1)], "REAL values")
    check(one("SELECT 4.8"), 4.8, "a floating expression")

print("pyodbc values: all checks passed")
