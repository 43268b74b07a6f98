# pyodbc and texts of several statements: python3 pyodbc_results_client.py
# DSN-STRING MODE, MODE "several" (the driver reads each result) or "one"
# (Extensions=No: the server runs one statement per text, as before).
# The last line printed is "pyodbc results: all checks passed".
import sys

import pyodbc

dsn_string, mode = sys.argv[1], sys.argv[2]


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


cnxn = pyodbc.connect(dsn_string, autocommit=True)
cur = cnxn.cursor()
cur.execute("CREATE TABLE results_t (a INTEGER)")
if mode == "one":
    try:
        cur.execute("SELECT 1; SELECT 2")
        raise AssertionError("a text of two statements without the extension")
    except pyodbc.Error as e:
        check(e.args[0] in ("42000", "37000", "HY000"), True, "the refusal's state %r" % (e.args,))
    check(cur.execute("SELECT 3").fetchall()[0][0], 3, "a statement after the refusal")
else:
    cur.execute("SELECT 1; SELECT 2")
    check([tuple(r) for r in cur.fetchall()], [(1,)], "the first result")
    check(cur.nextset(), True, "a second result")
    check([tuple(r) for r in cur.fetchall()], [(2,)], "the second result")
    check(bool(cur.nextset()), False, "no third result")

    cur.execute("CREATE TABLE results_u (b INTEGER); INSERT INTO results_u VALUES (1); "
                "SELECT b FROM results_u; SELECT 2")
    check(cur.description, None, "CREATE TABLE has no columns")
    check(cur.nextset(), True, "the INSERT")
    check(cur.rowcount, 1, "the INSERT's count")
    check(cur.nextset(), True, "the first query")
    check([d[0] for d in cur.description], ["b"], "its column")
    check([tuple(r) for r in cur.fetchall()], [(1,)], "its rows")
    check(cur.nextset(), True, "the second query")
    check(cur.fetchone()[0], 2, "its row")
    check(bool(cur.nextset()), False, "the end")

    # The first failure is the execution's; what ran before it stays.
    try:
        cur.execute("INSERT INTO results_t VALUES (1); INSERT INTO no_such_table VALUES (2); "
                    "INSERT INTO results_t VALUES (3)")
        raise AssertionError("the failing statement")
    except pyodbc.Error as e:
        check("statement 2 of 3 of the text" in str(e), True, "the failing statement named: %s" % e)
    check([r[0] for r in cur.execute("SELECT a FROM results_t")], [1], "what ran before the failure")

    # A ';' in a literal or a comment ends nothing; an application calling
    # nextset() after every statement finds nothing more.
    cur.execute("SELECT 'a;b' -- c;d\n; SELECT 'e;f'")
    check(cur.fetchone()[0], "a;b", "a literal with ';'")
    check(cur.nextset(), True, "after the comment")
    check(cur.fetchone()[0], "e;f", "the second literal")
    check(bool(cur.nextset()), False, "the end of the text")
    cur.execute("SELECT 4")
    check(bool(cur.nextset()), False, "one statement, one result")
cnxn.close()
print("pyodbc results: all checks passed")
