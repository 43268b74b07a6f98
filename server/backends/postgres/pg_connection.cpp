#include "backends/postgres/pg_connection.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "backends/postgres/pg_errors.h"
#include "backends/postgres/pg_placeholders.h"
#include "backends/postgres/pg_role_guard.h"
#include "backends/postgres/pg_statement.h"
#include "backends/postgres/pg_types.h"

namespace vordad {

PgConnection::~PgConnection() { PQfinish(conn_); }

namespace {

bool StateIs(const char* state, const char* prefix) { return state && strncmp(state, prefix, strlen(prefix)) == 0; }

}  // namespace

ServerError PgConnection::Failure(const PGresult* result, const char* file, int line) {
    ServerError error = PgError(conn_, result, file, line);
    if (!lost_.Empty())
        return lost_;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Shut down (57P01 to 57P03), the link gone (class 08), or a primary
    // that refuses writes because it is in recovery now.
    const char* hotStandby = PQparameterStatus(conn_, "in_hot_standby");
    bool demoted = !onStandby_ && StateIs(state, "25006") && hotStandby && strcmp(hotStandby, "on") == 0;
    bool gone = PQstatus(conn_) == CONNECTION_BAD || StateIs(state, "57P01") || StateIs(state, "57P02") ||
                StateIs(state, "57P03") || StateIs(state, "08");
    if (!gone && !demoted)
        return error;
    lost_ = MakeError(States::kCommunicationLinkFailure, 0,
                      std::string("communication link failure: the PostgreSQL ") + (onStandby_ ? "standby" : "server") +
                          " of this session stopped or failed over; reconnect (" + OneLine(error.text) + ")",
                      file, line);
    return lost_;
}

bool PgConnection::Lost(ServerError& record) const {
    if (lost_.Empty() && PQstatus(conn_) != CONNECTION_BAD)
        return false;
    record = lost_.Empty() ? VORDAD_ERROR(States::kCommunicationLinkFailure, 0,
                                          "communication link failure: the PostgreSQL server of this session "
                                          "stopped or failed over; reconnect")
                           : lost_;
    return true;
}

void PgConnection::Quiesce() {
    if (streaming_)
        streaming_->Detach();
    streaming_ = nullptr;
}

bool PgConnection::Command(const char* sql, ServerError& error) {
    Quiesce();
    if (beginPending_) {
        // A command of its own: the BEGIN goes first, in the same text.
        beginPending_ = false;
        std::string both = std::string("BEGIN; ") + sql;
        return Command(both.c_str(), error);
    }
    ++roundTrips_;
    PGresult* r = PQexec(conn_, sql);
    bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        error = VORDAD_PG_FAILURE(*this, r);
    PQclear(r);
    return ok;
}

PGresult* PgConnection::Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error) {
    Quiesce();
    if (beginPending_) {
        beginPending_ = false;
        if (!Command("BEGIN", error)) {
            inTransaction_ = false;
            return nullptr;
        }
    }
    ++roundTrips_;
    PGresult* r =
        PQexecParams(conn_, sql, static_cast<int>(parameters.size()), nullptr, parameters.data(), nullptr, nullptr, 0);
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK)
        return r;
    error = VORDAD_PG_FAILURE(*this, r);
    PQclear(r);
    return nullptr;
}

void PgConnection::Deallocate(const std::string& name) { pendingDeallocate_.push_back(name); }

bool PgConnection::OpenPipeline(ServerError& error) {
    Quiesce();
    if (!PQenterPipelineMode(conn_)) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        return false;
    }
    deallocating_ = 0;
    beginning_ = false;
    // A failed transaction refuses every command but its end: the names
    // wait for the next chance.
    if (pendingDeallocate_.empty() || PQtransactionStatus(conn_) == PQTRANS_INERROR)
        return true;
    for (const std::string& name : pendingDeallocate_) {
        // The names are this connection's own ("vordo_N").
        if (!PQsendQueryParams(conn_, ("DEALLOCATE " + name).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            break;
        ++deallocating_;
    }
    pendingDeallocate_.erase(pendingDeallocate_.begin(),
                             pendingDeallocate_.begin() + static_cast<std::ptrdiff_t>(deallocating_));
    if (deallocating_ && !PQpipelineSync(conn_)) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        ClosePipeline();
        return false;
    }
    return true;
}

bool PgConnection::QueueBegin() {
    if (!beginPending_)
        return true;
    if (!PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    beginPending_ = false;
    beginning_ = true;
    return true;
}

void PgConnection::TakeBegin() {
    if (!beginning_)
        return;
    beginning_ = false;
    PGresult* r = Take();
    // Skipped after a failed parse: it waits for the next statement.
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
        beginPending_ = PQtransactionStatus(conn_) != PQTRANS_INERROR;
    PQclear(r);
}

bool PgConnection::SendPipeline(ServerError& error) {
    ++roundTrips_;
    if (!PQpipelineSync(conn_)) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        ClosePipeline();
        return false;
    }
    // A deallocation that failed found its statement gone already.
    bool deallocations = deallocating_ > 0;
    for (; deallocating_; --deallocating_)
        PQclear(Take());
    if (deallocations && !TakeSync()) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        ClosePipeline();
        return false;
    }
    return true;
}

void PgConnection::Drop(PGresult* r) {
    if (!r)
        return;
    ExecStatusType status = PQresultStatus(r);
    PQclear(r);
    if (status == PGRES_COPY_IN) {
        PQputCopyEnd(conn_, "COPY is not served by vordad");
    } else if (status == PGRES_COPY_OUT) {
        char* buffer = nullptr;
        while (PQgetCopyData(conn_, &buffer, 0) > 0)
            PQfreemem(buffer);
    }
}

PGresult* PgConnection::Take() {
    PGresult* r = PQgetResult(conn_);
    if (!r)
        return nullptr;
    ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_PIPELINE_SYNC)
        return r;  // a sync point is not followed by the end of a command
    // Whatever else the command gives up to its end is dropped.
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
        Drop(r);
        r = nullptr;
    }
    while (PGresult* more = PQgetResult(conn_)) {
        Drop(more);
        if (PQstatus(conn_) == CONNECTION_BAD)
            break;
    }
    if (!r)
        r = PQmakeEmptyPGresult(conn_, PGRES_FATAL_ERROR);
    return r;
}

bool PgConnection::TakeSync() {
    // A command's results end in one null; two in a row: nothing is left.
    int nulls = 0;
    while (PQstatus(conn_) == CONNECTION_OK && nulls < 2) {
        PGresult* r = PQgetResult(conn_);
        if (!r) {
            ++nulls;
            continue;
        }
        nulls = 0;
        bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        Drop(r);
        if (sync)
            return true;
    }
    return false;
}

void PgConnection::ClosePipeline() {
    // Every sync sent has its result: read to the last.
    int nulls = 0;
    while (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF && !PQexitPipelineMode(conn_) &&
           PQstatus(conn_) == CONNECTION_OK && nulls < 2) {
        PGresult* r = PQgetResult(conn_);
        nulls = r ? 0 : nulls + 1;
        Drop(r);
    }
    deallocating_ = 0;
    if (beginning_) {
        // A pipeline that failed before its BEGIN ran: still to come.
        beginning_ = false;
        beginPending_ = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }
}

void PgConnection::Keep(PgPrepared prepared) {
    if (!prepared.parsed)
        return;  // never reached the server
    if (prepared.discarded != discarded_)
        return;  // the server has forgotten it already
    if (prepared.schema != schema_ || prepared.text.size() > kLongestKeptText || PQstatus(conn_) != CONNECTION_OK) {
        Deallocate(prepared.name);
        return;
    }
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->text == prepared.text) {  // a second cursor on one text: keep the newer
            Deallocate(it->name);
            kept_.erase(it);
            break;
        }
    if (kept_.size() >= kKeptStatements) {
        std::string oldest = std::move(kept_.front().name);
        kept_.erase(kept_.begin());
        Deallocate(oldest);
    }
    kept_.push_back(std::move(prepared));
}

namespace {

bool Starts(const char* tag, const char* word) { return strncmp(tag, word, strlen(word)) == 0; }

}  // namespace

void PgConnection::Ran(const char* tag) {
    if (!tag)
        return;
    if (Starts(tag, "DISCARD") || Starts(tag, "DEALLOCATE")) {
        // The names may be gone; a DEALLOCATE of a missing one would fail
        // the transaction it runs in.
        kept_.clear();
        pendingDeallocate_.clear();
        ++discarded_;
        ++schema_;
    } else if (Starts(tag, "CREATE") || Starts(tag, "DROP") || Starts(tag, "ALTER") || Starts(tag, "ROLLBACK") ||
               Starts(tag, "SET") || Starts(tag, "RESET") || Starts(tag, "IMPORT") || Starts(tag, "GRANT") ||
               Starts(tag, "REVOKE")) {
        ++schema_;
    }
}

void PgConnection::Describe(const PGresult* d, const PgOrigins& origins, PgPrepared& prepared) const {
    int fields = PQnfields(d);
    prepared.columns.assign(static_cast<size_t>(fields), ColumnType());
    prepared.types.resize(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) {
        ColumnType& c = prepared.columns[static_cast<size_t>(i)];
        c.name = PQfname(d, i);
        prepared.types[static_cast<size_t>(i)] = PQftype(d, i);
        DescribePgType(PQftype(d, i), PQfmod(d, i), c);
    }
    ApplyOrigins(d, origins, prepared.columns);
    prepared.parameters = static_cast<unsigned>(PQnparams(d));
    prepared.parameterTypes.clear();
    for (int i = 0; i < PQnparams(d); ++i)
        prepared.parameterTypes.push_back(PQparamtype(d, i));
}

bool PgConnection::PrepareDescribed(PgPrepared& prepared, const std::vector<std::string>& names, bool readsTables,
                                    ServerError& error) {
    if (!OpenPipeline(error))
        return false;
    std::string nameArray = readsTables && !names.empty() ? PgNameArray(names) : std::string();
    const char* nameParameter = nameArray.c_str();
    bool origins = !nameArray.empty();
    // The origins in a sync point of their own: the look-up cannot fail
    // the parse, nor the parse it.
    bool sent =
        (!origins || (PQsendQueryParams(conn_, kOriginsByName, 1, nullptr, &nameParameter, nullptr, nullptr, 0) &&
                      PQpipelineSync(conn_))) &&
        QueueBegin() && PQsendPrepare(conn_, prepared.name.c_str(), prepared.sql.c_str(), 0, nullptr) &&
        PQsendDescribePrepared(conn_, prepared.name.c_str());
    if (!sent) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        ClosePipeline();
        return false;
    }
    if (!SendPipeline(error))
        return false;
    PgOrigins found;
    if (origins) {
        PGresult* r = Take();
        if (r && PQresultStatus(r) == PGRES_TUPLES_OK)
            ReadOrigins(r, found);
        PQclear(r);
        TakeSync();
    }
    // Inside a transaction begun, a failed parse fails it.
    TakeBegin();
    // A failed parse aborts the description; the sync ends the implicit
    // transaction as a lone prepare's would.
    PGresult* parse = Take();
    bool parsed = parse && PQresultStatus(parse) == PGRES_COMMAND_OK;
    if (!parsed)
        error = VORDAD_PG_FAILURE(*this, parse);
    PQclear(parse);
    PGresult* description = Take();
    bool described = description && PQresultStatus(description) == PGRES_COMMAND_OK;
    if (parsed && !described)
        error = VORDAD_PG_FAILURE(*this, description);
    ClosePipeline();
    if (!described) {
        PQclear(description);
        if (parsed)
            Deallocate(prepared.name);
        return false;
    }
    // Columns of tables the text does not name (through a function, say)
    // are looked up by the tables PostgreSQL gave.
    std::string missing = PgMissingTables(description, found);
    if (!missing.empty()) {
        ServerError ignored;
        if (PGresult* r = Query(kOriginsByTable, {missing.c_str()}, ignored)) {
            ReadOrigins(r, found);
            PQclear(r);
        }
    }
    Describe(description, found, prepared);
    PQclear(description);
    prepared.parsed = true;
    return true;
}

std::unique_ptr<BackendStatement> PgConnection::FromKept(const std::string& text) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->text == text) {
            PgPrepared prepared = std::move(*it);
            kept_.erase(it);
            if (prepared.schema == schema_)
                return std::make_unique<PgStatement>(*this, std::move(prepared));
            Deallocate(prepared.name);  // described before the schema changed
            break;
        }
    return nullptr;
}

bool PgConnection::NewPrepared(const std::string& text, PgPrepared& prepared, std::vector<std::string>& names,
                               bool& readsTables, ServerError& error) {
    PlaceholderText sql = TranslatePlaceholders(text);
    if (!sql.hasStatement) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds no SQL statement");
        return false;
    }
    prepared.text = text;
    prepared.sql = std::move(sql.sql);
    prepared.parameters = sql.markers;
    prepared.name = NewName();
    prepared.schema = schema_;
    prepared.discarded = discarded_;
    names = std::move(sql.names);
    readsTables = sql.readsTables;
    return true;
}

bool PgConnection::AssumeRole(const std::string& role, ServerError& error) {
    char* quoted = PQescapeIdentifier(conn_, role.data(), role.size());
    if (!quoted) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        return false;
    }
    std::string sql = std::string("SET ROLE ") + quoted;
    PQfreemem(quoted);
    if (!Command(sql.c_str(), error))
        return false;
    role_ = role;
    return true;
}

bool PgConnection::Guarded(const std::string& text, ServerError& error) const {
    if (role_.empty() || !ChangesRole(text))
        return true;
    error = VORDAD_ERROR(States::kSyntaxError, 0,
                         "access violation: this session's PostgreSQL role is set by vordad for its user and "
                         "cannot be changed (SET ROLE, RESET ROLE, SET SESSION AUTHORIZATION, DISCARD ALL and "
                         "set_config are refused)");
    return false;
}

std::unique_ptr<BackendStatement> PgConnection::Prepare(const std::string& text, ServerError& error) {
    return NewStatement(text, true, error);
}

std::unique_ptr<BackendStatement> PgConnection::PrepareToRun(const std::string& text, ServerError& error) {
    return NewStatement(text, false, error);
}

std::unique_ptr<BackendStatement> PgConnection::NewStatement(const std::string& text, bool describeNow,
                                                             ServerError& error) {
    if (!Guarded(text, error))
        return nullptr;
    used_ = true;
    if (auto kept = FromKept(text))
        return kept;
    PgPrepared prepared;
    std::vector<std::string> names;
    bool readsTables = false;
    if (!NewPrepared(text, prepared, names, readsTables, error))
        return nullptr;
    if (describeNow) {
        if (!PrepareDescribed(prepared, names, readsTables, error))
            return nullptr;
    } else if (readsTables) {
        prepared.names = std::move(names);
    }
    return std::make_unique<PgStatement>(*this, std::move(prepared));
}

}  // namespace vordad
