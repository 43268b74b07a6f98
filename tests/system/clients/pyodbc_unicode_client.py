# pyodbc on the Unicode driver: python3 pyodbc_unicode_client.py
# CONNECTION-STRING. Every check asserts; the last line printed is
# "pyodbc unicode: all checks passed".
#
# With no settings at all, everything that travels through the wide calls
# is exact: parameters, statement texts, column names and labels, catalog
# arguments, error texts, and result values, which pyodbc reads with
# SQLGetData in SQL_C_WCHAR: unixODBC passes that type to the Unicode
# driver because it is an ODBC 3 one (it would convert it itself, byte by
# byte, for an ODBC 2 driver). pyodbc calls the
# catalog functions in their narrow forms, which unixODBC turns into the
# wide ones through UCS-2: a name with a character past U+FFFF cannot
# reach them, so the table's name here stays in the first plane.
import sys

import pyodbc

TEXTS = ["é", "日本語", "Ωμέγα", "😀 emoji", "café 日本"]
TABLE = "uni_表Ω"


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


cnxn = pyodbc.connect(sys.argv[1], autocommit=True)
cur = cnxn.cursor()
cur.execute('CREATE TABLE "%s" (i INTEGER, "名前" VARCHAR(40), long_text TEXT)' % TABLE)

# Parameters: pyodbc sends str as SQL_C_WCHAR; no setencoding.
long_text = "日本😀é" * 3000
for i, text in enumerate(TEXTS):
    cur.execute('INSERT INTO "%s" VALUES (?, ?, ?)' % TABLE, i, text, text * 3)
cur.execute('INSERT INTO "%s" VALUES (?, ?, ?)' % TABLE, 99, "long", long_text)

# The parameters found the texts the server stored.
for text in TEXTS:
    cur.execute('SELECT COUNT(*) FROM "%s" WHERE "名前" = ? AND long_text = ?' % TABLE, text, text * 3)
    check(cur.fetchone()[0], 1, "parameter %r in a WHERE clause" % text)
cur.execute('SELECT LENGTH(long_text) FROM "%s" WHERE i = 99' % TABLE)
check(cur.fetchone()[0], len(long_text), "the long text's characters")

# Column names and labels.
cur.execute('SELECT "名前" AS "ラベル😀", i AS "Ωμέγα", "名前" FROM "%s" WHERE i = 0' % TABLE)
check([d[0] for d in cur.description], ["ラベル😀", "Ωμέγα", "名前"], "labels and names")
check(cur.description[0][1], str, "a character column reads as str")
cur.fetchall()

# Catalog arguments: the table and its column are found by their names.
check(len(cur.tables(table=TABLE).fetchall()), 1, "tables() finds the table")
check(len(cur.columns(table=TABLE, column="名前").fetchall()), 1, "columns() finds the column")

# A server error text that quotes the statement's text.
try:
    cur.execute('SELECT * FROM "無い表_Ω😀"')
    raise AssertionError("no error for a missing table")
except pyodbc.Error as e:
    if "無い表_Ω😀" not in str(e):
        raise AssertionError("error text lost its characters: %r" % str(e))

# Information items in UTF-16 too.
check(cnxn.getinfo(pyodbc.SQL_DRIVER_NAME), "libvordodbcw.so", "driver name")

# Result values, with no decoding setting: short ones in one piece, the
# long one in many, each full to the end of pyodbc's buffer.
cur.execute('SELECT "名前", long_text FROM "%s" WHERE i < 99 ORDER BY i' % TABLE)
check([tuple(r) for r in cur.fetchall()], [(t, t * 3) for t in TEXTS], "texts as results")
cur.execute('SELECT long_text FROM "%s" WHERE i = 99' % TABLE)
check(cur.fetchone()[0], long_text, "a long text read in pieces")
check([r.table_name for r in cur.tables(table=TABLE)], [TABLE], "tables()")
check([r.column_name for r in cur.columns(table=TABLE)], ["i", "名前", "long_text"], "columns()")

cur.execute('DROP TABLE "%s"' % TABLE)
print("pyodbc unicode: all checks passed")
