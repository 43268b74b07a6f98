# pyodbc and PostgreSQL's notices: python3 pyodbc_notices_client.py
# DSN-STRING MODE, MODE "present" (the driver takes notices) or "absent"
# (Extensions=No). The last line printed is "pyodbc notices: all checks
# passed".
import sys

import pyodbc

dsn_string, mode = sys.argv[1], sys.argv[2]


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


def texts(cursor):
    return [m[1] for m in cursor.messages]


cnxn = pyodbc.connect(dsn_string, autocommit=True)
cur = cnxn.cursor()
cur.execute("DO $$BEGIN RAISE NOTICE 'hello'; END$$")
if mode == "absent":
    check(texts(cur), [], "no notices without the extension")
else:
    check(texts(cur), ["[QTX][Vorda ODBC Server]NOTICE: hello"], "the notice")
    check(cur.messages[0][0].startswith("[01000]"), True, "its state: %r" % (cur.messages,))
    cur.execute("SELECT 1")
    check(texts(cur), [], "a statement without notices")
    # A flood: the first 16, each cut to 1 KiB, then the count of the rest.
    cur.execute("DO $$BEGIN FOR i IN 1..10000 LOOP RAISE NOTICE '% %', i, repeat('x', 3000); END LOOP; END$$")
    got = texts(cur)
    check(len(got), 17, "the notices of a flood")
    prefix = "[QTX][Vorda ODBC Server]"
    check(got[0].startswith(prefix + "NOTICE: 1 x"), True, "the first notice first: %r" % got[0][:60])
    check(all(len(t) <= len(prefix) + 1024 for t in got), True, "each cut to 1 KiB")
    check(got[16], prefix + "9984 more notices of this request were left out: a reply carries the first 16",
          "the count of the rest")
    # Raised during a failing statement, after its error.
    try:
        cur.execute("DO $$BEGIN RAISE NOTICE 'before'; RAISE EXCEPTION 'boom'; END$$")
        raise AssertionError("the exception")
    except pyodbc.Error as e:
        check("boom" in str(e), True, "the failure: %s" % e)
cnxn.close()
print("pyodbc notices: all checks passed")
