# pyodbc's primaryKeys() and foreignKeys() against a vordad holding the keys
# of the sample database: python3 pyodbc_keys_client.py DSN-STRING MODE,
# MODE "present" (the server serves the catalogs) or "absent".
# The last line printed is "pyodbc keys: all checks passed".
import sys

import pyodbc

dsn_string, mode = sys.argv[1], sys.argv[2]


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


cnxn = pyodbc.connect(dsn_string)
cur = cnxn.cursor()
if mode == "absent":
    try:
        cur.primaryKeys("order_lines").fetchall()
        raise AssertionError("primaryKeys() without the catalogs")
    except pyodbc.Error as e:
        check(e.args[0], "IM001", "primaryKeys() without the catalogs")
else:
    keys = [(r[2], r[3], r[4]) for r in cur.primaryKeys("order_lines")]
    check(keys, [("order_lines", "order_id", 1), ("order_lines", "line", 2)], "primary key of order_lines")
    # By position: the names are ODBC 2.0's (TABLE_QUALIFIER, not TABLE_CAT),
    # which pyodbc gives in lower case.
    check([d[0] for d in cur.primaryKeys("orders").description][:3],
          ["table_qualifier", "table_owner", "table_name"], "primaryKeys() columns")
    referencing = [(r[2], r[3], r[6], r[7]) for r in cur.foreignKeys(table="employees")]
    check(referencing, [("employees", "id", "orders", "taken_by")], "keys referencing employees")
    referenced = [(r[2], r[7]) for r in cur.foreignKeys(foreignTable="order_lines")]
    check(referenced, [("orders", "order_id"), ("products", "product")], "keys of order_lines")
cnxn.close()
print("pyodbc keys: all checks passed")
