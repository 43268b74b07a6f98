// What the tests of PostgreSQL's roles and logins share: the cluster's
// superuser, commands run on PostgreSQL directly, and statements run
// through a vordad session with their outcome.
#pragma once

#include <libpq-fe.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/result_rows.h"
#include "client/test_client.h"
#include "support/vordad_process.h"

namespace vtest {

inline std::string SuperuserConninfo() {
    const char* c = getenv("VORDO_TEST_POSTGRES_SUPERUSER");
    return c ? c : "";
}

// Runs each command on conninfo; the first error's text, empty when all ran.
inline std::string Admin(const std::string& conninfo, const std::vector<std::string>& commands) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string failure;
    if (PQstatus(conn) != CONNECTION_OK)
        failure = PQerrorMessage(conn);
    for (size_t i = 0; failure.empty() && i < commands.size(); ++i) {
        PGresult* r = PQexec(conn, commands[i].c_str());
        ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failure = commands[i] + ": " + PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    return failure;
}

// The name as a PostgreSQL identifier.
inline std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

inline int AddUser(const std::string& users, const std::string& name, const std::string& password,
                   const std::vector<std::string>& extra) {
    std::string args = "user add " + name + " --users '" + users + "'";
    for (const std::string& e : extra)
        args += " '" + e + "'";
    return RunVordad(args, password + "\n");
}

struct Ran {
    int returnCode = 0;
    std::string sqlstate, text;
    std::vector<std::vector<std::string>> rows;
    // The first column of the first row, empty when there is none.
    std::string First() const { return rows.empty() || rows[0].empty() ? "" : rows[0][0]; }
};

// sql run directly on the session, its rows read whole.
inline Ran Exec(TestClient& client, const std::string& sql) {
    Ran run;
    uint32_t id = client.AllocStatement();
    vordo::ExecDirectRequest m;
    m.statementId()->value = id;
    SetText(m.statement()->value, sql);
    ResultRows result = ReadResult(client, m, id);
    run.returnCode = result.returnCode;
    run.rows = result.rows;
    if (run.returnCode < 0) {
        ServerRecord record = client.Error(id);
        run.sqlstate = record.sqlstate;
        run.text = record.text;
    }
    client.FreeStatement(id, 1);
    return run;
}

// The first value of sql's first row, "?" when there is none.
inline std::string Value(TestClient& client, const std::string& sql) {
    Ran run = Exec(client, sql);
    return run.rows.size() == 1 && run.rows[0].size() == 1 ? run.rows[0][0] : "?";
}

inline std::string CurrentUser(TestClient& client) { return Value(client, "SELECT current_user"); }

}  // namespace vtest
