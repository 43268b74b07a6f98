# pyodbc while its vordad restarts: python3 pyodbc_restart.py DSN-STRING READY-FILE RESTARTED-FILE.
# With a result open it writes READY-FILE and waits for RESTARTED-FILE (the
# test restarts vordad on the same port meanwhile). Every failure must be a
# pyodbc.Error carrying the driver's record; the last line printed is
# "pyodbc restart: all checks passed".
import os
import sys
import time

import pyodbc

dsn_string, ready, restarted = sys.argv[1], sys.argv[2], sys.argv[3]


def check(got, expected, what):
    if got != expected:
        raise AssertionError("%s: got %r, expected %r" % (what, got, expected))


def fails_with_communication_failure(what, call):
    try:
        call()
    except pyodbc.Error as e:
        text = str(e)
        if "08S01" not in text or "communication failure" not in text:
            raise AssertionError("%s: %s" % (what, text))
        return
    raise AssertionError("%s: no error" % what)


cnxn = pyodbc.connect(dsn_string, autocommit=True)
cur = cnxn.cursor()
cur.execute("SELECT 1 UNION ALL SELECT 2")
check(cur.fetchone()[0], 1, "first row")

open(ready, "w").close()
deadline = time.time() + 30
while not os.path.exists(restarted):
    if time.time() > deadline:
        raise AssertionError("vordad was not restarted")
    time.sleep(0.05)  # the file is polled

# pyodbc closes the open result before it executes again: that close meets
# the break and succeeds, the execution reports it.
fails_with_communication_failure("execute after the restart", lambda: cur.execute("SELECT 3"))
# No "24000 invalid cursor state" and no error without a record later on.
fails_with_communication_failure("execute again", lambda: cur.execute("SELECT 4"))
fails_with_communication_failure("a new cursor", lambda: cnxn.cursor().execute("SELECT 5"))
cur.close()
cnxn.close()

# A new connection reaches the restarted server.
cnxn = pyodbc.connect(dsn_string, autocommit=True)
check(cnxn.cursor().execute("SELECT 6").fetchone()[0], 6, "after reconnecting")
cnxn.close()
print("pyodbc restart: all checks passed")
