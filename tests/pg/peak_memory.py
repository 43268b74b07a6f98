#!/usr/bin/python3
"""vordad's peak memory for a query of N rows fetched through the driver.

Starts vordad on PostgreSQL (the cluster of start_cluster.sh), runs
SELECT over generate_series(1, N) through the unixODBC driver manager and
pyodbc, reads every row, and prints the server's VmHWM before and after.

    peak_memory.py BUILD_DIR STATE_DIR N [N...]
"""
import os
import re
import subprocess
import sys
import tempfile


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))


def main():
    build, state, counts = sys.argv[1], sys.argv[2], [int(n) for n in sys.argv[3:]]
    conninfo = open(os.path.join(state, "conninfo")).read().strip()
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "odbcinst.ini"), "w") as f:
            f.write(f"[vordodbc]\nDriver = {build}/lib/libvordodbc.so\n")
        os.environ["ODBCSYSINI"] = tmp
        os.environ["ODBCINI"] = os.path.join(tmp, "odbc.ini")
        for n in counts:
            server = subprocess.Popen(
                [f"{build}/bin/vordad", "--listen", "127.0.0.1", "--port", "0", "--postgres", conninfo, "--vordad-logins",
                 "--log", os.path.join(tmp, "vordad.log")],
                stdout=subprocess.PIPE, text=True)
            try:
                port = int(server.stdout.readline().rsplit(":", 1)[1])
                with open(os.environ["ODBCINI"], "w") as f:
                    f.write(f"[pgmem{port}]\nDriver = vordodbc\nServer = 127.0.0.1\nService = {port}\n")
                import pyodbc
                db = pyodbc.connect(f"DSN=pgmem{port};UID=demo;PWD=demo", autocommit=True)
                before = peak_kb(server.pid)
                cur = db.cursor()
                cur.execute(f"SELECT g, 'row ' || g, g * 0.5 FROM generate_series(1, {n}) AS g")
                rows = 0
                while True:
                    chunk = cur.fetchmany(10000)
                    if not chunk:
                        break
                    rows += len(chunk)
                after = peak_kb(server.pid)
                db.close()
                print(f"{n} rows: read {rows}, vordad VmHWM {before} KiB after connecting, {after} KiB after the query")
            finally:
                server.terminate()
                server.wait()


if __name__ == "__main__":
    main()
