#include "backends/postgres/pg_statement.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_errors.h"
#include "backends/postgres/pg_row_limit.h"
#include "backends/postgres/pg_types.h"
#include "protocol/little_endian.h"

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

void PgStatement::FinishCommand(ServerError* error) {
    PGconn* conn = connection_.Handle();
    while (PGresult* r = PQgetResult(conn)) {
        ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR && error && error->Empty())
            *error = VORDAD_PG_ERROR(conn, r);
        else if (status == PGRES_COPY_IN)
            PQputCopyEnd(conn, "COPY is not served by vordad");
        else if (status == PGRES_COPY_OUT) {
            char* buffer = nullptr;
            while (PQgetCopyData(conn, &buffer, 0) > 0)
                PQfreemem(buffer);
        }
        PQclear(r);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
}

void PgStatement::EndStream(ServerError* error) {
    FinishCommand(error);
    if (connection_.Streaming() == this)
        connection_.SetStreaming(nullptr);
}

bool PgStatement::Execute(const std::vector<BoundValue>& parameters, ServerError& error) {
    Close();
    connection_.Quiesce();
    ParameterArrays p;
    if (!BuildParameters(parameters, prepared_.parameters, p, error))
        return false;
    PGconn* conn = connection_.Handle();
    int n = static_cast<int>(prepared_.parameters);
    if (!PQsendQueryPrepared(conn, prepared_.name.c_str(), n, n ? p.values.data() : nullptr,
                             n ? p.lengths.data() : nullptr, n ? p.formats.data() : nullptr, 0)) {
        error = VORDAD_PG_ERROR(conn, nullptr);
        return false;
    }
    PQsetSingleRowMode(conn);
    rowCount_ = -1;
    PGresult* r = PQgetResult(conn);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    switch (status) {
    case PGRES_SINGLE_TUPLE:
        if (PgRowTooLarge(r, connection_.valueLimit, error)) {
            PQclear(r);
            FinishCommand(nullptr);  // the rest are read and dropped
            return false;
        }
        SetRow(PackRow(r));
        PQclear(r);
        pending_ = true;
        state_ = State::Streaming;
        connection_.SetStreaming(this);
        return true;
    case PGRES_TUPLES_OK:
        PQclear(r);
        FinishCommand(nullptr);
        state_ = State::Buffered;  // with no rows
        return true;
    case PGRES_COMMAND_OK: {
        const char* tuples = PQcmdTuples(r);
        rowCount_ = ColumnCount() ? -1 : (*tuples ? strtoll(tuples, nullptr, 10) : 0);
        connection_.Ran(PQcmdStatus(r));
        PQclear(r);
        FinishCommand(nullptr);
        return true;
    }
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
        PQclear(r);
        FinishCommand(nullptr);
        error = VORDAD_ERROR(States::kNotCapable, 0, "COPY is not served by vordad");
        return false;
    default:
        error = VORDAD_PG_ERROR(conn, r);
        // A table changed by another session may have made the prepared
        // form wrong for good: the next Prepare of the text starts afresh.
        prepared_.schema = UINT64_MAX;
        PQclear(r);
        FinishCommand(nullptr);
        return false;
    }
}

BackendStatement::Step PgStatement::Next(ServerError& error) {
    if (pending_) {
        pending_ = false;
        return Step::Row;
    }
    row_.clear();
    cells_.clear();
    if (state_ == State::Buffered) {
        if (!buffered_.empty()) {
            SetRow(std::move(buffered_.front()));
            buffered_.pop_front();
            return Step::Row;
        }
        state_ = State::Closed;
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
        EndStream(nullptr);
        return Step::Failed;
    }
    if (status == PGRES_SINGLE_TUPLE) {
        SetRow(PackRow(r));
        PQclear(r);
        return Step::Row;
    }
    state_ = State::Closed;
    if (status == PGRES_TUPLES_OK) {
        PQclear(r);
        EndStream(nullptr);
        return Step::End;
    }
    error = VORDAD_PG_ERROR(conn, r);
    PQclear(r);
    EndStream(nullptr);
    return Step::Failed;
}

Value PgStatement::ColumnValue(unsigned index) {
    if (index >= cells_.size())
        return Value::Null();
    size_t at = cells_[index];
    int32_t n = GetLength(row_, at);
    if (n < 0)
        return Value::Null();
    // The text is followed by the next cell or the end: copy it so that
    // the parsers see a terminated string.
    std::string text = row_.substr(at + 4, static_cast<size_t>(n));
    return PgValue(prepared_.types[index], text.c_str(), text.size());
}

void PgStatement::Detach() {
    if (state_ != State::Streaming)
        return;
    PGconn* conn = connection_.Handle();
    while (PGresult* r = PQgetResult(conn)) {
        ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE) {
            // After a row too large for a reply the rest are dropped: the
            // cursor ends at its record.
            if (bufferedError_.Empty() && !PgRowTooLarge(r, connection_.valueLimit, bufferedError_))
                buffered_.push_back(PackRow(r));
        } else if (status != PGRES_TUPLES_OK && bufferedError_.Empty())
            bufferedError_ = VORDAD_PG_ERROR(conn, r);
        PQclear(r);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    state_ = State::Buffered;
    connection_.SetStreaming(nullptr);
}

void PgStatement::Close() {
    if (state_ == State::Streaming)
        EndStream(nullptr);  // the rest of the rows are read and dropped
    state_ = State::Closed;
    pending_ = false;
    row_.clear();
    cells_.clear();
    buffered_.clear();
    bufferedError_ = ServerError();
}

}  // namespace vordad
