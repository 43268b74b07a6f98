/*
 * Carries a session's SQL to PostgreSQL by three paths: plain commands, parameterised queries and
 * client statements. The first two quiesce the link, then settle what is still owed to the server,
 * a waiting BEGIN or the undoing of a failed statement, before or along with the new text.
 * Statements pass the role check, then come from the kept ones or are translated and built anew.
 */
#include "backends/postgres/pg_connection.h"

#include <utility>

#include "backends/postgres/pg_parse_pipeline.h"
#include "backends/postgres/pg_placeholders.h"

namespace vordad {

bool PgConnection::Command(const char* sql, ServerError& error) {
    link_.Quiesce();
    if (begin_.TakePending()) {
        // A command of its own: the BEGIN goes first, in the same text.
        std::string both = std::string("BEGIN; ") + sql;
        return link_.Command(both.c_str(), error);
    }
    // A failed statement is undone first, in the same text.
    const char* undo = pipeline_.Savepoint().TakeUndo();
    // An empty string means nothing to undo. The two texts are joined as they are, so the undo
    // must bring its own separator.
    if (*undo)
        return link_.Command((undo + std::string(sql)).c_str(), error);
    return link_.Command(sql, error);
}

// The caller owns the returned result and must PQclear it.
PGresult* PgConnection::Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error) {
    link_.Quiesce();
    if (pipeline_.Savepoint().On())
        return PipelinedQuery(sql, parameters, error);
    if (begin_.TakePending() && !link_.Command("BEGIN", error)) {
        // TakePending has already used up the waiting BEGIN, so begin_ has to be told when sending
        // it fails.
        begin_.Ended();
        return nullptr;
    }
    return link_.Query(sql, parameters, error);
}

PGresult* PgConnection::PipelinedQuery(const char* sql, const std::vector<const char*>& parameters,
                                       ServerError& error) {
    // With the deferred BEGIN, and inside a transaction under the
    // savepoint: a look-up the server refuses leaves the client's
    // transaction as it was.
    if (!OpenPipeline(error))
        return nullptr;
    // Null types let the server infer them; null lengths and formats, and the final 0, mean text
    // both ways.
    if (!pipeline_.QueueGuard() || !pipeline_.QueueBegin() ||
        !PQsendQueryParams(link_.Handle(), sql, static_cast<int>(parameters.size()), nullptr, parameters.data(),
                           nullptr, nullptr, 0)) {
        // The record is made before Close, while the connection still holds this failure's
        // message.
        error = VORDAD_PG_FAILURE(*this, nullptr);
        pipeline_.Close();
        return nullptr;
    }
    if (!pipeline_.Send(error))
        return nullptr;
    // Results arrive in the order queued, so guard and BEGIN are taken first; otherwise r would be
    // one of theirs.
    pipeline_.TakeGuard();
    pipeline_.TakeBegin();
    PGresult* r = pipeline_.Take();
    bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        error = VORDAD_PG_FAILURE(*this, r);
    pipeline_.Close();
    if (ok)
        return r;
    PQclear(r);
    return nullptr;
}

bool PgConnection::AssumeRole(const std::string& role, ServerError& error) {
    std::string sql;
    if (!PgRole::SetRoleCommand(link_.Handle(), role, sql)) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        return false;
    }
    if (!Command(sql.c_str(), error))
        return false;
    // Noted only once the server has accepted the change; a refused SET ROLE leaves role_ as it
    // was.
    role_.Taken(role);
    return true;
}

std::unique_ptr<BackendStatement> PgConnection::Prepare(const std::string& text, ServerError& error) {
    return NewStatement(text, true, error);
}

std::unique_ptr<BackendStatement> PgConnection::PrepareToRun(const std::string& text, ServerError& error) {
    return NewStatement(text, false, error);
}

std::unique_ptr<BackendStatement> PgConnection::NewStatement(const std::string& text, bool describeNow,
                                                             ServerError& error) {
    // Checked ahead of the kept statements, so a text prepared before the role was taken is
    // checked again too.
    if (!role_.Guard(text, PgRole::Reading(link_.Handle()), error))
        return nullptr;
    placement_.Used();
    PgPrepared prepared;
    // A kept statement skips translation and description, whichever way it was asked for.
    if (kept_.Take(text, prepared))
        return std::make_unique<PgStatement>(*this, std::move(prepared));
    PlaceholderText sql = TranslatePlaceholders(text);
    if (!sql.hasStatement) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds no SQL statement");
        return nullptr;
    }
    prepared.text = text;
    prepared.sql = std::move(sql.sql);
    prepared.parameters = sql.markers;
    kept_.Stamp(prepared);
    // What the text says of its tables: the names whose columns' origins
    // are looked up.
    std::vector<std::string> lookUp = sql.readsTables ? std::move(sql.names) : std::vector<std::string>();
    if (describeNow) {
        if (!PgParsePipeline::Prepare(*this, prepared, lookUp, error))
            return nullptr;
    } else {
        // The names travel with the statement, as its description waits for the first run.
        prepared.names = std::move(lookUp);
    }
    return std::make_unique<PgStatement>(*this, std::move(prepared));
}

}  // namespace vordad
