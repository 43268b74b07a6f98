# pyodbc through a Server list whose first host is down:
# python3 pyodbc_server_list.py DSN-STRING REACHED. The connect succeeds
# (the driver's warning about the first host is no error), SQL_SERVER_NAME
# names the host reached, and queries run there. The last line printed is
# "pyodbc server list: all checks passed".
import sys

import pyodbc

dsn_string, reached = sys.argv[1], sys.argv[2]


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


cnxn = pyodbc.connect(dsn_string, autocommit=True)
check(cnxn.getinfo(pyodbc.SQL_SERVER_NAME), reached, "SQL_SERVER_NAME")
cur = cnxn.cursor()
cur.execute("SELECT 1 UNION ALL SELECT 2")
check([r[0] for r in cur.fetchall()], [1, 2], "rows")
cnxn.close()

# Every connect tries the list again from its first host.
for i in range(3):
    again = pyodbc.connect(dsn_string, autocommit=True)
    check(again.getinfo(pyodbc.SQL_SERVER_NAME), reached, "SQL_SERVER_NAME, connect %d" % i)
    again.close()
print("pyodbc server list: all checks passed")
