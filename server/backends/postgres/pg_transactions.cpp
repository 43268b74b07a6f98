// Transactions, isolation levels and read-only mode on PostgreSQL: every
// text here is fixed, nothing of the client's reaches it.
#include <string>
#include <vector>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_errors.h"

namespace vordad {

bool PgConnection::Begin(ServerError& error) {
    Quiesce();
    // The BEGIN goes with the transaction's first statement.
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE) {
        beginPending_ = inTransaction_ = true;
        return true;
    }
    if (!Command("BEGIN", error))
        return false;
    inTransaction_ = true;
    return true;
}

bool PgConnection::Commit(ServerError& error) {
    Quiesce();
    if (beginPending_) {  // nothing ran in it
        beginPending_ = inTransaction_ = false;
        return true;
    }
    bool failed = PQtransactionStatus(conn_) == PQTRANS_INERROR;
    bool ok = Command("COMMIT", error);
    inTransaction_ = false;
    if (ok && failed) {
        // PostgreSQL ends a failed transaction with a rollback and calls
        // that a success; the client asked for its changes to stay.
        error = VORDAD_ERROR(States::kGeneralError, 0,
                             "the transaction had failed and was rolled back, nothing was committed");
        return false;
    }
    return ok;
}

bool PgConnection::Rollback(ServerError& error) {
    if (beginPending_) {  // nothing ran in it
        beginPending_ = inTransaction_ = false;
        return true;
    }
    bool ok = Command("ROLLBACK", error);
    Ran("ROLLBACK");  // it may undo DDL a kept description saw
    inTransaction_ = false;
    return ok;
}

bool PgConnection::InTransaction() {
    if (beginPending_)
        return true;
    switch (PQtransactionStatus(conn_)) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR: return true;
    case PQTRANS_ACTIVE:  // a result is streaming
        return inTransaction_;
    default: inTransaction_ = false; return false;
    }
}

bool PgConnection::SetReadOnly(bool on, ServerError& error) {
    if (!Place(on, serializable_, error))
        return false;
    if (!Command(on ? "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                    : "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE",
                 error))
        return false;
    // An open transaction keeps its mode; going read-only takes it along.
    if (on && InTransaction() && PQtransactionStatus(conn_) == PQTRANS_INTRANS &&
        !Command("SET TRANSACTION READ ONLY", error))
        return false;
    readOnly_ = on;
    return true;
}

bool PgConnection::Place(bool readOnly, bool serializable, ServerError& error) {
    // A hot standby refuses serializable transactions.
    bool standby = readOnly && !serializable && servers_ && servers_->HasStandby();
    // Only while the connection holds nothing of the session's but its
    // settings: a prepared statement or a transaction would be lost.
    if (standby == onStandby_ || used_ || InTransaction())
        return true;
    return Move(standby, error);
}

bool PgConnection::Move(bool toStandby, ServerError& error) {
    PGconn* next = toStandby ? servers_->OpenStandby() : servers_->OpenPrimary(error);
    if (!next)
        return toStandby;  // no standby: the primary serves, as without one
    ServerError replayed;
    if (!Replay(next, replayed)) {
        PQfinish(next);
        if (toStandby)
            servers_->StandbyRefused(replayed);
        else
            error = replayed;
        return toStandby;
    }
    canceller_.Reset(next);
    PQfinish(conn_);
    conn_ = next;
    onStandby_ = toStandby;
    return true;
}

bool PgConnection::Replay(PGconn* conn, ServerError& error) const {
    std::vector<std::string> commands;
    if (!role_.empty()) {
        char* quoted = PQescapeIdentifier(conn, role_.data(), role_.size());
        if (!quoted) {
            error = VORDAD_PG_ERROR(conn, nullptr);
            return false;
        }
        commands.push_back(std::string("SET ROLE ") + quoted);
        PQfreemem(quoted);
    }
    if (!isolation_.empty())
        commands.push_back(isolation_);
    if (readOnly_)
        commands.push_back("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    for (const std::string& sql : commands) {
        PGresult* r = PQexec(conn, sql.c_str());
        bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            error = VORDAD_PG_ERROR(conn, r);
        PQclear(r);
        if (!ok)
            return false;
    }
    return true;
}

bool PgConnection::SetIsolation(int32_t level, ServerError& error) {
    const char* sql = nullptr;
    switch (level) {
    case 1: sql = "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"; break;
    case 2: sql = "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"; break;
    case 4: sql = "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ"; break;
    case 8: sql = "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL SERIALIZABLE"; break;
    case 16:
        error = VORDAD_ERROR(States::kNotCapable, 0, "the versioning isolation level is not served by PostgreSQL");
        return false;
    default:
        error =
            VORDAD_ERRORF(States::kInvalidArgumentValue, 0, "%d is not an isolation level", static_cast<int>(level));
        return false;
    }
    if (!Place(readOnly_, level == 8, error) || !Command(sql, error))
        return false;
    isolation_ = sql;
    serializable_ = level == 8;
    return true;
}

}  // namespace vordad
