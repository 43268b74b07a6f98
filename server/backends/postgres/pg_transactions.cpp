// Transactions, isolation levels and read-only mode on PostgreSQL: every
// text here is fixed, nothing of the client's reaches it.
#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_errors.h"

namespace vordad {

bool PgConnection::Begin(ServerError& error) {
    link_.Quiesce();
    // The BEGIN goes with the transaction's first statement.
    if (PQtransactionStatus(link_.Handle()) == PQTRANS_IDLE) {
        begin_.Defer();
        return true;
    }
    if (!Command("BEGIN", error))
        return false;
    begin_.Began();
    return true;
}

bool PgConnection::Commit(ServerError& error) {
    link_.Quiesce();
    if (begin_.Forget())  // nothing ran in it
        return true;
    // A failed statement under its savepoint is undone first: the rest
    // commits.
    bool failed = PQtransactionStatus(link_.Handle()) == PQTRANS_INERROR && !pipeline_.Savepoint().Standing();
    bool ok = Command("COMMIT", error);
    begin_.Ended();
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
    if (begin_.Forget())  // nothing ran in it
        return true;
    link_.Quiesce();
    pipeline_.Savepoint().Forget();  // undone with the rest
    bool ok = Command("ROLLBACK", error);
    kept_.Ran("ROLLBACK");  // it may undo DDL a kept description saw
    begin_.Ended();
    return ok;
}

bool PgConnection::SetReadOnly(bool on, ServerError& error) {
    if (!placement_.ForReadOnly(on, error))
        return false;
    if (!Command(on ? "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                    : "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE",
                 error))
        return false;
    // An open transaction keeps its mode; going read-only takes it along.
    if (on && InTransaction() && PQtransactionStatus(link_.Handle()) == PQTRANS_INTRANS &&
        !Command("SET TRANSACTION READ ONLY", error))
        return false;
    placement_.ReadOnlySet(on);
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
    if (!placement_.ForIsolation(level == 8, error) || !Command(sql, error))
        return false;
    placement_.IsolationSet(sql, level == 8);
    return true;
}

}  // namespace vordad
