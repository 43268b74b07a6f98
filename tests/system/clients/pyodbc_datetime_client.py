"""pyodbc with datetime parameters of microseconds, connected by a data
source name of 16 characters: python3 pyodbc_datetime_client.py CONNECTION.
The last line printed is "pyodbc datetime: all checks passed"."""
import datetime
import sys

import pyodbc

cnxn = pyodbc.connect(sys.argv[1], autocommit=True)
cursor = cnxn.cursor()
cursor.execute("CREATE TABLE py_stamps (id INTEGER, at TIMESTAMP)")
stamps = [datetime.datetime(2024, 2, 29, 13, 14, 15, 123456), datetime.datetime(1999, 12, 31, 23, 59, 59, 999999),
          datetime.datetime(2024, 1, 2, 3, 4, 5)]
for i, stamp in enumerate(stamps):
    cursor.execute("INSERT INTO py_stamps VALUES (?, ?)", i, stamp)
got = [row.at for row in cursor.execute("SELECT at FROM py_stamps ORDER BY id")]
if got != stamps:
    sys.exit(f"timestamps: got {got!r}, expected {stamps!r}")
got = cursor.execute("SELECT id FROM py_stamps WHERE at = ?", stamps[0]).fetchall()
if [row.id for row in got] != [0]:
    sys.exit(f"a microsecond timestamp as a parameter of a condition: got {got!r}")
print("pyodbc datetime: all checks passed")
