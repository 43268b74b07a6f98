# The owner argument of the catalog functions through pyodbc:
# python3 pyodbc_catalog_owners.py DSN-STRING ENGINE MARKS
# ENGINE is postgres or sqlite; MARKS is 1 when the connection tells null
# arguments from empty ones (the server's catalog-nulls), 0 with
# Extensions=No. The last line printed is "pyodbc owners: all checks passed".
import sys

import pyodbc

dsn_string, engine, marks = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
postgres = engine == "postgres"


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


conn = pyodbc.connect(dsn_string, autocommit=True)
cur = conn.cursor()
if postgres:
    cur.execute("CREATE SCHEMA sales")
    cur.execute("CREATE TABLE public.owned (id INTEGER PRIMARY KEY, name VARCHAR(20))")
    cur.execute("CREATE TABLE sales.owned (sku INTEGER PRIMARY KEY, qty INTEGER, note VARCHAR(20))")
else:
    cur.execute("CREATE TABLE owned (id INTEGER PRIMARY KEY, name VARCHAR(20))")

# A null table pattern is every table, an empty one none (without the
# mark both are every table, as before).
check(len(cur.tables(table="", tableType="TABLE").fetchall()) == 0, marks, "table=''")


def tables(schema):
    return sorted((r[1], r[2]) for r in cur.tables(table="owned", schema=schema))


if postgres:
    both = [("public", "owned"), ("sales", "owned")]
    check(tables(None), both, "schema=None: every schema")
    # An empty owner names objects without a schema: PostgreSQL has none.
    check(tables(""), [] if marks else both, "schema=''")
    check(tables("public"), [("public", "owned")], "schema='public'")
    check(tables("s%"), [("sales", "owned")], "schema='s%'")
    cols = [(r[1], r[3]) for r in cur.columns(table="owned", schema="public")]
    check(cols, [("public", "id"), ("public", "name")], "columns of public.owned")
    cols = [r[3] for r in cur.columns(table="owned", schema="sales")]
    check(cols, ["sku", "qty", "note"], "columns of sales.owned")
    if marks:  # SQLPrimaryKeys is an extension's, as is the mark
        check([r[3] for r in cur.primaryKeys("owned", schema="sales")], ["sku"], "the key of sales.owned")
        check([r[3] for r in cur.primaryKeys("owned")], ["id"], "the key of the owned an unqualified name finds")
    owners = [r[1] for r in cur.tables(catalog="", schema="%", table="")]
    check("public" in owners and "sales" in owners and "pg_catalog" not in owners, True,
          "the owners enumeration: %r" % owners)
    cur.execute("DROP TABLE sales.owned")
    cur.execute("DROP SCHEMA sales")
    cur.execute("DROP TABLE public.owned")
else:
    one = [(None, "owned")]
    check(tables(None), one, "schema=None")
    # SQLite's objects have no schema: an empty owner names them all.
    check(tables(""), one, "schema=''")
    check(tables("main"), [], "schema='main'")
    check([(r[1], r[3]) for r in cur.columns(table="owned")], [(None, "id"), (None, "name")], "columns")
    cur.execute("DROP TABLE owned")
print("pyodbc owners: all checks passed")
