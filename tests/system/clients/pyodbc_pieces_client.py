# pyodbc on the Unicode driver: python3 pyodbc_pieces_client.py
# CONNECTION-STRING. Every check asserts; the last line printed is
# "pyodbc pieces: all checks passed".
#
# pyodbc reads a long text with SQLGetData in SQL_C_WCHAR, piece after
# piece into one buffer, and takes every piece but the last as filling it
# (less the NUL): a piece that stopped short of a character past U+FFFF
# left a NUL inside the text. "😀x" repeated puts a surrogate pair at the
# end of a piece at one alignment in three; the prefixes give all three.
import sys

import pyodbc


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


cnxn = pyodbc.connect(sys.argv[1], autocommit=True)
cur = cnxn.cursor()
cur.execute("CREATE TABLE py_pieces (id INTEGER, t TEXT)")

long_text = "😀x" * 5000
for prefix in ("", "a", "ab"):
    text = prefix + long_text
    cur.execute("DELETE FROM py_pieces")
    cur.execute("INSERT INTO py_pieces (id, t) VALUES (?, ?)", 1, text)
    got = cur.execute("SELECT t FROM py_pieces WHERE id = 1").fetchone()[0]
    check(len(got), len(text), "characters of the text after %r" % prefix)
    check(got.find("\0"), -1, "a NUL in the text after %r" % prefix)
    check(got, text, "the text after %r" % prefix)

cur.execute("DROP TABLE py_pieces")
print("pyodbc pieces: all checks passed")
