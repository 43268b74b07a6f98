# A failing statement inside pyodbc's transaction (autocommit=False, its
# default) undoes only itself: the statements before and after it commit.
# Failing both ways pyodbc runs a statement: at once (no parameters) and
# prepared (with parameters).
#   python3 pyodbc_statement_rollback.py DSN-STRING
# The last line printed is "pyodbc statement rollback: all checks passed".
import sys

import pyodbc

dsn_string = sys.argv[1]


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


setup = pyodbc.connect(dsn_string, autocommit=True)
setup.cursor().execute("CREATE TABLE rolled (k INTEGER PRIMARY KEY, v VARCHAR(20))")

cnxn = pyodbc.connect(dsn_string, autocommit=False)
cur = cnxn.cursor()
cur.execute("INSERT INTO rolled VALUES (1, 'before')")
for sql, parameters in [("DROP TABLE nope", None), ("INSERT INTO rolled VALUES (?, ?)", (1, "again"))]:
    try:
        if parameters:
            cur.execute(sql, *parameters)
        else:
            cur.execute(sql)
        raise AssertionError("%s ran" % sql)
    except pyodbc.Error:
        pass
cur.execute("INSERT INTO rolled VALUES (?, ?)", 2, "after")
cnxn.commit()

rows = setup.cursor().execute("SELECT k, v FROM rolled ORDER BY k").fetchall()
check([tuple(r) for r in rows], [(1, "before"), (2, "after")], "the committed rows, seen from another connection")
cnxn.close()
setup.close()
print("pyodbc statement rollback: all checks passed")
