// The primary and the standby of tests/pg/start_replicas.sh, and vordad's
// sessions on them through the protocol.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "client/result_rows.h"
#include "client/test_client.h"

namespace vtest {

inline std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}
inline std::string PrimaryConninfo() { return Env("VORDO_TEST_POSTGRES"); }
inline std::string StandbyConninfo() { return Env("VORDO_TEST_POSTGRES_STANDBY"); }

// The port=N of a start_replicas.sh connection string.
inline std::string PortOf(const std::string& conninfo) {
    size_t at = conninfo.find("port=");
    return at == std::string::npos ? "" : conninfo.substr(at + 5, conninfo.find(' ', at) - at - 5);
}

// Both servers in one libpq string, the primary first, for the role and
// database of the tests: libpq takes the first that answers as asked.
inline std::string BothHosts(const std::string& attrs) {
    return "host=127.0.0.1,127.0.0.1 port=" + PortOf(PrimaryConninfo()) + "," + PortOf(StandbyConninfo()) +
           " user=vordad_tests dbname=vordad_tests target_session_attrs=" + attrs;
}

// Runs sql on conninfo directly; the first value of its first row, or
// "error: ..." when it failed.
inline std::string Direct(const std::string& conninfo, const std::string& sql) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string out;
    if (PQstatus(conn) != CONNECTION_OK) {
        out = std::string("error: ") + PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, sql.c_str());
        ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK)
            out = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        else if (status != PGRES_COMMAND_OK)
            out = std::string("error: ") + PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    return out;
}

// Waits (a bounded while) until the standby has replayed what the primary
// has written so far.
inline bool StandbyCaughtUp() {
    std::string lsn = Direct(PrimaryConninfo(), "SELECT pg_current_wal_lsn()");
    for (int i = 0; i < 300; ++i) {
        if (Direct(StandbyConninfo(), "SELECT pg_last_wal_replay_lsn() >= '" + lsn + "'") == "t")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the replay is polled
    }
    return false;
}

struct Outcome {
    int returnCode = 0;
    std::string sqlstate, text;
    std::vector<std::vector<std::string>> rows;
    // The first value, or the failure.
    std::string First() const {
        if (returnCode < 0)
            return sqlstate + " " + text;
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }
};

// Direct execution through vordad, every row read, the statement freed.
inline Outcome Query(TestClient& client, const std::string& sql) {
    Outcome out;
    uint32_t id = client.AllocStatement();
    vordo::ExecDirectRequest m;
    m.statementId()->value = id;
    SetText(m.statement()->value, sql);
    ResultRows result = ReadResult(client, m, id);
    out.returnCode = result.returnCode;
    out.rows = result.rows;
    if (out.returnCode < 0) {
        ServerRecord record = client.Error(id);
        out.sqlstate = record.sqlstate;
        out.text = record.text;
    } else {
        client.FreeStatement(id, 1);
    }
    return out;
}

// The access mode request: 1 read-only, 0 read-write.
inline int SetAccessMode(TestClient& client, int32_t mode) {
    vordo::AccessModeRequest m;
    m.accessMode()->value = mode;
    return client.Exchange(m);
}

inline int SetAutocommit(TestClient& client, int32_t on) {
    vordo::AutocommitRequest m;
    m.autocommitMode()->value = on;
    return client.Exchange(m);
}

// "true" on a standby, "false" on the primary, as the session sees it.
inline std::string InRecovery(TestClient& client) {
    return Query(client, "SELECT CAST(pg_is_in_recovery() AS TEXT)").First();
}

}  // namespace vtest
