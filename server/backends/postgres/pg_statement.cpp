#include "backends/postgres/pg_statement.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_errors.h"
#include "backends/postgres/pg_parse_pipeline.h"
#include "backends/postgres/pg_placeholders.h"
#include "backends/postgres/pg_row_limit.h"
#include "backends/postgres/pg_types.h"
#include "wire/little_endian.h"

namespace vordad {

namespace {

// The shortest text that reads back as the same double.
std::string RealParameter(double v) {
    char buf[40];
    for (int digits = 15; digits <= 17; ++digits) {
        snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

void PutLength(std::string& out, int32_t n) {
    uint8_t b[4];
    vordo::StoreU32(b, static_cast<uint32_t>(n));
    out.append(reinterpret_cast<const char*>(b), sizeof b);
}

int32_t GetLength(const std::string& s, size_t at) {
    return static_cast<int32_t>(vordo::LoadU32(reinterpret_cast<const uint8_t*>(s.data() + at)));
}

// Parameters in the form PQexecParams takes; texts are held here.
struct ParameterArrays {
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

bool BuildParameters(const std::vector<BoundValue>& bound, unsigned count, ParameterArrays& out, ServerError& error) {
    out.texts.assign(count, std::string());
    out.values.assign(count, nullptr);
    out.lengths.assign(count, 0);
    out.formats.assign(count, 0);
    for (const BoundValue& p : bound) {
        if (p.number == 0 || p.number > count) {
            error = VORDAD_ERRORF(States::kWrongNumberOfParameters, 0, "parameter %u given, the statement has %u",
                                  p.number, count);
            return false;
        }
        size_t i = p.number - 1;
        const Value& v = p.value;
        switch (v.kind) {
        case Value::Kind::Null: out.values[i] = nullptr; continue;
        case Value::Kind::Integer: out.texts[i] = std::to_string(v.integer); break;
        case Value::Kind::Real: out.texts[i] = RealParameter(v.real); break;
        case Value::Kind::Text:
            if (v.bytes.find('\0') != std::string::npos) {
                error = VORDAD_ERRORF(States::kErrorInAssignment, 0, "text parameter %u holds a zero byte", p.number);
                return false;
            }
            out.texts[i] = v.bytes;
            break;
        case Value::Kind::Blob:
            // Binary form: PostgreSQL takes the bytes as they are.
            out.texts[i] = v.bytes;
            out.formats[i] = 1;
            break;
        }
        out.lengths[i] = static_cast<int>(out.texts[i].size());
        out.values[i] = out.texts[i].c_str();
    }
    return true;
}

}  // namespace

bool PgStatement::ReadsOnly() const { return connection_.ReadOnly(); }

PgStatement::~PgStatement() {
    Close();
    connection_.Keep(std::move(prepared_));
}

std::string PgStatement::PackRow(const PGresult* result) {
    std::string packed;
    int n = PQnfields(result);
    for (int i = 0; i < n; ++i) {
        if (PQgetisnull(result, 0, i)) {
            PutLength(packed, -1);
            continue;
        }
        int length = PQgetlength(result, 0, i);
        PutLength(packed, length);
        packed.append(PQgetvalue(result, 0, i), static_cast<size_t>(length));
    }
    return packed;
}

void PgStatement::SetRow(std::string packed) {
    row_ = std::move(packed);
    cells_.clear();
    size_t at = 0;
    for (size_t i = 0; i < prepared_.columns.size() && at + 4 <= row_.size(); ++i) {
        cells_.push_back(at);
        int32_t n = GetLength(row_, at);
        at += 4 + (n > 0 ? static_cast<size_t>(n) : 0);
    }
}

void PgStatement::ClearRow() {
    PQclear(current_);
    current_ = nullptr;
    row_.clear();
    cells_.clear();
}

bool PgStatement::Cell(unsigned index, const char*& text, size_t& length) {
    if (current_) {
        if (static_cast<int>(index) >= PQnfields(current_) || PQgetisnull(current_, 0, static_cast<int>(index)))
            return false;
        text = PQgetvalue(current_, 0, static_cast<int>(index));  // libpq terminates it
        length = static_cast<size_t>(PQgetlength(current_, 0, static_cast<int>(index)));
        return true;
    }
    if (index >= cells_.size())
        return false;
    size_t at = cells_[index];
    int32_t n = GetLength(row_, at);
    if (n < 0)
        return false;
    // The text is followed by the next cell: a copy is terminated.
    cell_.assign(row_, at + 4, static_cast<size_t>(n));
    text = cell_.c_str();
    length = cell_.size();
    return true;
}

Value PgStatement::ColumnValue(unsigned index) {
    Value v;
    ReadColumn(index, v);
    return v;
}

void PgStatement::ReadColumn(unsigned index, Value& out) {
    const char* text = nullptr;
    size_t length = 0;
    if (!Cell(index, text, length) || index >= prepared_.types.size()) {
        out.kind = Value::Kind::Null;
        return;
    }
    ReadPgValue(prepared_.types[index], text, length, out);
}

std::vector<ColumnType> PgStatement::Describe() {
    if (!prepared_.parsed) {
        ServerError ignored;  // a text that does not parse is described as no columns; its run tells why
        std::vector<std::string> names = std::move(prepared_.names);
        PgParsePipeline::Prepare(connection_, prepared_, names, ignored);
        prepared_.names.clear();
    }
    described_ = true;
    return prepared_.columns;
}

namespace {

// PostgreSQL refuses to run a prepared statement whose result columns a
// change of the tables under it altered.
bool ResultTypeChanged(const PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* function = PQresultErrorField(r, PG_DIAG_SOURCE_FUNCTION);
    const char* message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    return state && strcmp(state, "0A000") == 0 &&
           ((function && strcmp(function, "RevalidateCachedQuery") == 0) ||
            (message && strstr(message, "cached plan must not change result type")));
}

// What the client sees of a column.
bool SameColumns(const std::vector<ColumnType>& a, const std::vector<ColumnType>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].sqlType != b[i].sqlType || a[i].length != b[i].length ||
            a[i].precision != b[i].precision || a[i].scale != b[i].scale)
            return false;
    return true;
}

}  // namespace

bool PgStatement::Run(const std::vector<const char*>& values, const std::vector<int>& lengths,
                      const std::vector<int>& formats, ServerError& error, bool& changed) {
    PGconn* conn = connection_.Handle();
    PgPipeline& pipeline = connection_.Pipeline();
    PgParsePipeline steps(connection_, prepared_, PgParsePipeline::Purpose::Run, prepared_.names,
                          !controlsTransaction_);
    if (!steps.Queue(error))
        return false;
    int n = static_cast<int>(values.size());
    if (!PQsendQueryPrepared(conn, prepared_.name.c_str(), n, n ? values.data() : nullptr, n ? lengths.data() : nullptr,
                             n ? formats.data() : nullptr, 0)) {
        error = VORDAD_PG_FAILURE(connection_, nullptr);
        pipeline.Close();
        return false;
    }
    if (!pipeline.Send(error) || !steps.Read(error))
        return false;
    PQsetSingleRowMode(conn);
    rowCount_ = -1;
    PGresult* r = PQgetResult(conn);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    switch (status) {
    case PGRES_SINGLE_TUPLE:
        if (PgRowTooLarge(r, connection_.valueLimit, error)) {
            PQclear(r);
            pipeline.Close();  // the rest are read and dropped
            return false;
        }
        current_ = r;
        pending_ = true;
        state_ = State::Streaming;
        connection_.Link().SetStreaming(this);
        return true;
    case PGRES_TUPLES_OK:
        PQclear(r);
        pipeline.Close();
        state_ = State::Buffered;  // with no rows
        return true;
    case PGRES_COMMAND_OK: {
        const char* tuples = PQcmdTuples(r);
        rowCount_ = ColumnCount() ? -1 : (*tuples ? strtoll(tuples, nullptr, 10) : 0);
        connection_.Kept().Ran(PQcmdStatus(r));
        PQclear(r);
        pipeline.Close();
        return true;
    }
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
        pipeline.Drop(r);
        pipeline.Close();
        error = VORDAD_ERROR(States::kNotCapable, 0, "COPY is not served by vordad");
        return false;
    default:
        error = VORDAD_PG_FAILURE(connection_, r);
        changed = r && ResultTypeChanged(r);
        // A table changed by another session may have made the prepared
        // form wrong for good: the next Prepare of the text starts afresh.
        prepared_.schema = UINT64_MAX;
        PQclear(r);
        pipeline.Close();
        return false;
    }
}

bool PgStatement::Reprepare() {
    // Outside a transaction the failed run changed nothing, nor inside one
    // when its savepoint undoes it; otherwise the failure has ended it.
    if (PQtransactionStatus(connection_.Handle()) != PQTRANS_IDLE && !connection_.Pipeline().Savepoint().Standing())
        return false;
    PlaceholderText sql = TranslatePlaceholders(prepared_.text);
    PgPrepared fresh;
    fresh.text = prepared_.text;
    fresh.sql = std::move(sql.sql);
    fresh.parameters = prepared_.parameters;
    connection_.Kept().Stamp(fresh);
    if (!described_) {
        // Parsed, described and run in the next pipeline.
        if (sql.readsTables)
            fresh.names = std::move(sql.names);
        if (prepared_.parsed)
            connection_.Kept().Drop(prepared_.name);
        prepared_ = std::move(fresh);
        return true;
    }
    // The client holds the description: run on only when the new one
    // reads the same to it.
    ServerError ignored;
    if (!PgParsePipeline::Prepare(connection_, fresh, sql.readsTables ? sql.names : std::vector<std::string>(),
                                  ignored))
        return false;
    if (!SameColumns(fresh.columns, prepared_.columns)) {
        connection_.Kept().Drop(fresh.name);
        return false;
    }
    connection_.Kept().Drop(prepared_.name);
    prepared_ = std::move(fresh);
    return true;
}

bool PgStatement::Execute(const std::vector<BoundValue>& parameters, ServerError& error) {
    Close();
    connection_.Link().Quiesce();
    ParameterArrays p;
    if (!BuildParameters(parameters, prepared_.parameters, p, error))
        return false;
    bool changed = false;
    if (Run(p.values, p.lengths, p.formats, error, changed))
        return true;
    if (!changed || !Reprepare())
        return false;
    ServerError again;
    changed = false;
    if (!Run(p.values, p.lengths, p.formats, again, changed)) {
        error = std::move(again);
        return false;
    }
    error = ServerError();
    return true;
}

bool PgStatement::RunSets(const std::vector<std::vector<BoundValue>>& sets, size_t count,
                          std::vector<int64_t>& rowCounts, ServerError& error) {
    PGconn* conn = connection_.Handle();
    PgPipeline& pipeline = connection_.Pipeline();
    rowCounts.clear();
    if (!connection_.OpenPipeline(error))
        return false;
    ParameterArrays p;
    size_t sent = 0;
    int n = static_cast<int>(prepared_.parameters);
    if (!pipeline.QueueGuard(!controlsTransaction_) || !pipeline.QueueBegin(!controlsTransaction_)) {
        error = VORDAD_PG_FAILURE(connection_, nullptr);
        pipeline.Close();
        return false;
    }
    for (; sent < count; ++sent) {
        if (!BuildParameters(sets[sent], prepared_.parameters, p, error) ||
            !PQsendQueryPrepared(conn, prepared_.name.c_str(), n, n ? p.values.data() : nullptr,
                                 n ? p.lengths.data() : nullptr, n ? p.formats.data() : nullptr, 0)) {
            if (error.Empty())
                error = VORDAD_PG_FAILURE(connection_, nullptr);
            pipeline.Close();
            return false;
        }
    }
    if (!pipeline.Send(error))
        return false;
    pipeline.TakeGuard();
    pipeline.TakeBegin();
    bool failed = false;
    for (size_t i = 0; i < sent; ++i) {
        PGresult* r = pipeline.Take();
        ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (!failed && status == PGRES_COMMAND_OK) {
            const char* tuples = PQcmdTuples(r);
            rowCounts.push_back(*tuples ? strtoll(tuples, nullptr, 10) : 0);
            connection_.Kept().Ran(PQcmdStatus(r));
        } else if (!failed) {
            failed = true;
            error = status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_TUPLES_OK
                        ? VORDAD_ERROR(States::kNotCapable, 0, "a batch of statements with results is not served")
                        : VORDAD_PG_FAILURE(connection_, r);
        }
        PQclear(r);
        if (!r)
            break;
    }
    pipeline.Close();
    if (failed)
        prepared_.schema = UINT64_MAX;
    rowCount_ = rowCounts.empty() ? -1 : rowCounts.back();
    return !failed;
}

bool PgStatement::ExecuteBatch(const std::vector<std::vector<BoundValue>>& sets, std::vector<int64_t>& rowCounts,
                               ServerError& error) {
    // A query's cursor and a statement not yet on the server take the
    // plain path, one set at a time; so does a statement without
    // parameters, whose sets are all alike: PostgreSQL refuses a command
    // that must run outside a transaction (VACUUM, CREATE DATABASE...)
    // after another in one pipeline, and none of those takes a parameter.
    if (!prepared_.parsed || ColumnCount() > 0 || sets.size() < 2 || prepared_.parameters == 0)
        return BackendStatement::ExecuteBatch(sets, rowCounts, error);
    Close();
    connection_.Link().Quiesce();
    // Outside a transaction the sets before the sync are one implicit
    // transaction: when set k fails nothing stays, and sets 0..k-1 run
    // again as a batch of their own, until a batch runs whole. Inside one
    // the batch runs under one savepoint, which undoes it when set k fails,
    // and sets 0..k-1 run again the same way; without the savepoint a
    // failing set fails the transaction as a failing statement does.
    bool autocommit = connection_.Autocommitting();
    // A set whose values PostgreSQL cannot take fails where it stands,
    // after the sets before it.
    size_t count = 0;
    ServerError failure;
    for (ParameterArrays p; count < sets.size(); ++count)
        if (!BuildParameters(sets[count], prepared_.parameters, p, failure))
            break;
    if (count == 0) {
        error = std::move(failure);
        return false;
    }
    for (;;) {
        ServerError error1;
        if (RunSets(sets, count, rowCounts, error1)) {
            if (failure.Empty())
                return true;
            error = std::move(failure);
            return false;
        }
        size_t failedAt = rowCounts.size();
        failure = std::move(error1);
        bool undone = autocommit ? PQtransactionStatus(connection_.Handle()) == PQTRANS_IDLE
                                 : connection_.Pipeline().Savepoint().Standing();
        if (!undone || failedAt == 0) {
            if (autocommit || undone)
                rowCounts.clear();  // nothing of this batch stayed
            error = std::move(failure);
            return false;
        }
        count = failedAt;
    }
}

BackendStatement::Step PgStatement::Next(ServerError& error) {
    if (pending_) {
        pending_ = false;
        return Step::Row;
    }
    ClearRow();
    if (state_ == State::Buffered) {
        std::string packed;
        if (buffered_.Pop(packed)) {
            SetRow(std::move(packed));
            return Step::Row;
        }
        state_ = State::Closed;
        bool unread = buffered_.Failed();
        buffered_.Clear();
        if (unread && bufferedError_.Empty())
            bufferedError_ = VORDAD_ERROR(States::kGeneralError, 0, "the rest of the result could not be read back");
        if (!bufferedError_.Empty()) {
            error = std::move(bufferedError_);
            bufferedError_ = ServerError();
            return Step::Failed;
        }
        return Step::End;
    }
    if (state_ != State::Streaming)
        return Step::End;
    PGconn* conn = connection_.Handle();
    PGresult* r = PQgetResult(conn);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_TUPLES_OK;
    if (status == PGRES_SINGLE_TUPLE && PgRowTooLarge(r, connection_.valueLimit, error)) {
        PQclear(r);
        state_ = State::Closed;
        EndStream();
        return Step::Failed;
    }
    if (status == PGRES_SINGLE_TUPLE) {
        current_ = r;
        return Step::Row;
    }
    state_ = State::Closed;
    if (status == PGRES_TUPLES_OK) {
        PQclear(r);
        EndStream();
        return Step::End;
    }
    error = VORDAD_PG_FAILURE(connection_, r);
    PQclear(r);
    EndStream();
    return Step::Failed;
}

void PgStatement::EndStream() {
    connection_.Pipeline().Close();
    PgLink& link = connection_.Link();
    if (link.Streaming() == this)
        link.SetStreaming(nullptr);
}

void PgStatement::Detach() {
    if (state_ != State::Streaming)
        return;
    PGconn* conn = connection_.Handle();
    while (PGresult* r = PQgetResult(conn)) {
        ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            // Rows that found no room end the cursor there with a record,
            // and so does a row too large for a reply: the rest are dropped.
            if (bufferedError_.Empty() && !PgRowTooLarge(r, connection_.valueLimit, bufferedError_) &&
                !buffered_.Push(PackRow(r)))
                bufferedError_ = VORDAD_ERROR(States::kMemoryAllocationFailure, 0,
                                              "no room for the rest of the result: it was set aside for another "
                                              "statement and the temporary file failed");
        } else if (status != PGRES_TUPLES_OK && bufferedError_.Empty())
            bufferedError_ = VORDAD_PG_FAILURE(connection_, r);
        PQclear(r);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    state_ = State::Buffered;
    EndStream();
}

void PgStatement::Close() {
    if (state_ == State::Streaming)
        EndStream();  // the rest of the rows are read and dropped
    state_ = State::Closed;
    pending_ = false;
    ClearRow();
    buffered_.Clear();
    bufferedError_ = ServerError();
}

}  // namespace vordad
