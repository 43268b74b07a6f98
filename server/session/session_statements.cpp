// The statement requests: prepare, execute, direct execution, fetch, get
// data, row number, row count and free statement.
#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "escapes/escape_clauses.h"
#include "values/parameter_values.h"
#include "wire/message.h"
#include "values/result_values.h"
#include "session/session.h"
#include "values/sql_type_codes.h"

namespace vordad {

namespace {

// Passes the length explicitly. False is reported by PutDescription as running out of memory.
bool SetText(vordo::String& target, const std::string& text) {
    return target.SetString(text.c_str(), static_cast<int32_t>(text.size()));
}

ServerError ValueTooLarge(const std::string& what, uint64_t size, uint32_t limit) {
    return VORDAD_ERRORF(States::kGeneralError, 0, "%s of %llu bytes is larger than the %lu bytes a reply may hold",
                         what.c_str(), static_cast<unsigned long long>(size), static_cast<unsigned long>(limit));
}

// The types the statement's maximum length applies to; values of other types are sent whole.
bool CharacterOrBinary(int16_t sqlType) {
    switch (sqlType) {
    case kSqlChar:
    case kSqlVarChar:
    case kSqlLongVarChar:
    case kSqlBinary:
    case kSqlVarBinary:
    case kSqlLongVarBinary: return true;
    }
    return false;
}

// The value of column (from 1) of the current row into a fetchData, cut
// to the statement's maximum length; one larger than limit is refused
// before its wire form is built.
bool PutColumn(ServerStatement& s, unsigned column, ColumnScratch& scratch, vordo::FetchDataElement& out,
               uint32_t limit, ServerError& error) {
    Value& value = scratch.value;
    s.Cursor().ReadColumn(column - 1, value);
    const ColumnType* type = &s.columns[column - 1];
    std::optional<ColumnType> cut;
    uint32_t most = s.options.maxLength;
    if (most && CharacterOrBinary(type->sqlType)) {
        if ((value.kind == Value::Kind::Text || value.kind == Value::Kind::Blob) && value.bytes.size() > most)
            value.bytes.resize(most);
        // A fixed-length form would pad the value out again.
        if (type->length > most) {
            cut = *type;
            cut->length = most;
            type = &*cut;
        }
    }
    if (value.bytes.size() > limit) {
        error = ValueTooLarge("a value of column " + std::to_string(column), value.bytes.size(), limit);
        value.bytes = std::string();  // its memory too
        return false;
    }
    bool isNull = false;
    bool encoded = EncodeResultValue(*type, value, column, scratch.bytes, isNull, error);
    bool stored = encoded && out.Set(static_cast<uint16_t>(column), scratch.bytes.data(),
                                     static_cast<uint32_t>(scratch.bytes.size()), isNull);
    scratch.Trim();
    if (encoded && !stored)
        error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a column value");
    return stored;
}

// A copy of row, or null when memory runs out.
std::unique_ptr<vordo::FetchDataSetElement> CopyRow(vordo::FetchDataSetElement& row) {
    // BlockFetch needs a separate copy because the row it passes is blockRow_, which the next
    // block decodes into again.
    auto copy = std::make_unique<vordo::FetchDataSetElement>();
    for (vordo::FetchDataElement* v = row.List().Head(); v; v = vordo::FetchDataList::NextOf(v)) {
        vordo::FetchDataElement* kept = new vordo::FetchDataElement;
        if (!kept)
            return nullptr;
        copy->List().Append(kept);
        if (!kept->CopyFrom(v))
            return nullptr;
    }
    return copy;
}

}  // namespace

bool Session::PrepareText(ServerStatement& s, vordo::CQMessage& m, uint32_t id, bool toRun) {
    s.Reset();
    s.prepared.reset();
    s.columns.clear();
    s.rowCount = -1;
    s.laterTexts.clear();
    s.firstColumns.clear();
    // The translated text's room is charged until the text goes.
    BudgetShare translation(budget_, kKeptRequestBytes);
    // The long text extension's requests carry the text in their own form.
    std::string sql;
    if (vordo::LongStringElement* longText = m.longStatement())
        sql.assign(longText->Text(), longText->Length());
    else
        sql.assign(m.statement()->value.Text(), m.statement()->value.Length());
    ServerError error;
    bool translated = s.options.noscan || TranslateText(sql, translation, error);  // SQL_NOSCAN on: as it came
    if (translated && !SplitText(s, sql, error)) {
        Fail(id, std::move(error));
        return false;
    }
    if (translated)
        s.prepared = toRun ? connection_->PrepareToRun(sql, error) : connection_->Prepare(sql, error);
    if (!s.prepared) {
        Fail(id, std::move(error));
        return false;
    }
    return true;
}

bool Session::Run(ServerStatement& s, vordo::ParameterDataSetElement& set, uint32_t id) {
    if (!s.laterTexts.empty() && set.List().Count() > 0) {
        s.Reset();
        Fail(id, MarkersRefused(s.laterTexts.size() + 1));
        return false;
    }
    std::vector<BoundValue>& parameters = parameters_.values;
    parameters.resize(set.List().Count());
    size_t n = 0;
    for (vordo::ParameterDataElement* p = set.List().Head(); p; p = vordo::ParameterDataList::NextOf(p), ++n) {
        BoundValue& bound = parameters[n];
        bound.number = p->ParameterNumber();
        ServerError error;
        if (!DecodeParameterValue(p->SqlType(), p->Data(), p->Length(), p->IsNull(), p->ParameterNumber(), bound.value,
                                  error)) {
            parameters_.Trim();
            Fail(id, std::move(error));
            return false;
        }
    }
    s.Reset();
    if (!ReadyToRun(s, id)) {
        parameters_.Trim();
        return false;
    }
    ServerError error;
    bool executed = s.prepared->Execute(parameters, error);
    parameters_.Trim();
    if (!executed) {
        Fail(id, std::move(error));
        return false;
    }
    s.executed = true;
    s.rowCount = s.prepared->RowCount();
    return true;
}

// Leaves the reply with either one description per column or an empty list. A statement without
// result columns succeeds with an empty list, which is how the client can tell it from a query.
bool Session::PutDescription(const ServerStatement& s, vordo::CQMessage& m, uint32_t id) {
    vordo::ColumnDescriptionList& list = m.resultSetDescription()->List();
    for (const ColumnType& c : s.columns) {
        vordo::ColumnDescription* d = new vordo::ColumnDescription;
        vordo::String name, owner, table;
        // The null test stands first so that d->Set is never reached without an object.
        if (!d || !SetText(name, c.name) || !SetText(owner, c.owner) || !SetText(table, c.table) ||
            !d->Set(name, c.length, c.nullability, owner, c.precision, c.scale, table, c.sqlType, c.updatable)) {
            // This description is not in the list yet, so DeleteAll would not free it.
            delete d;
            list.DeleteAll();
            Fail(id, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for the result description"));
            return false;
        }
        list.Append(d);
    }
    return true;
}

vordo::ReplyCode Session::Prepare(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!PrepareText(*s, m, id, false))
        return vordo::kReplyError;
    s->columns = s->prepared->Describe();
    if (!s->laterTexts.empty())
        s->firstColumns = s->columns;
    return PutDescription(*s, m, id) ? vordo::kReplySuccess : vordo::kReplyError;
}

vordo::ReplyCode Session::Execute(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!s->prepared)
        return Fail(id, VORDAD_ERROR(States::kSequenceError, 0, "the statement has not been prepared"));
    if (!Run(*s, *m.parameterDataSetElement(), id))
        return vordo::kReplyError;
    // The first result is described as the prepare sent it, whatever an
    // earlier execution's later results were.
    if (!s->laterTexts.empty())
        s->columns = s->firstColumns;
    if (!RunLater(*s, id))
        return vordo::kReplyError;
    PutResultsLeft(*s, m);
    return vordo::kReplySuccess;
}

namespace {

// The values of a set as an execute request's are decoded.
bool DecodeSet(vordo::ParameterDataSetElement& set, std::vector<BoundValue>& out, ServerError& error) {
    out.resize(set.List().Count());
    size_t n = 0;
    for (vordo::ParameterDataElement* p = set.List().Head(); p; p = vordo::ParameterDataList::NextOf(p), ++n) {
        out[n].number = p->ParameterNumber();
        if (!DecodeParameterValue(p->SqlType(), p->Data(), p->Length(), p->IsNull(), p->ParameterNumber(), out[n].value,
                                  error))
            return false;
    }
    return true;
}

}  // namespace

vordo::ReplyCode Session::BatchExecute(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    m.batchEnd()->value = vordo::kReplySuccess;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!s->prepared)
        return Fail(id, VORDAD_ERROR(States::kSequenceError, 0, "the statement has not been prepared"));
    if (!s->laterTexts.empty())
        return Fail(id, MarkersRefused(s->laterTexts.size() + 1));
    vordo::ParameterSetsElement& sets = *m.parameterSets();
    vordo::RowCountsElement& counts = *m.rowCounts();
    // Room for every count first: a set that ran is always reported.
    if (!counts.Reserve(sets.Sets()))
        return Fail(id, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for the row counts"));
    // The sets are decoded up to the first that cannot be, and the engine
    // runs them as one execute request each would: in order, up to the
    // first that fails, the statement left as after the last that ran.
    std::vector<std::vector<BoundValue>> values;
    ServerError failure;
    vordo::ParameterDataSetElement set;
    for (uint32_t n = 0; n < sets.Sets(); ++n) {
        int status = vordo::STATUS_SERVER;
        std::vector<BoundValue> decoded;
        if (!sets.NextSet(set, status)) {
            failure = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a parameter set");
            break;
        }
        try {
            if (!DecodeSet(set, decoded, failure))
                break;
            values.push_back(std::move(decoded));
        } catch (const std::bad_alloc&) {
            failure = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a parameter set");
            break;
        }
    }
    s->Reset();
    std::vector<int64_t> rows;
    if (!values.empty()) {
        ServerError error;
        if (!ReadyToRun(*s, id)) {
            failure = std::move(lastError_);
            lastError_ = ServerError();
        } else if (!s->prepared->ExecuteBatch(values, rows, error)) {
            failure = std::move(error);
        }
    }
    for (int64_t n : rows)
        counts.Append(n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
    s->executed = failure.Empty() && !rows.empty();
    s->rowCount = rows.empty() ? -1 : rows.back();
    if (!failure.Empty()) {
        m.batchEnd()->value = vordo::kReplyError;
        PutRecord(m, failure);
    }
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::ExecDirect(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!PrepareText(*s, m, id, true) || !Run(*s, *m.parameterDataSetElement(), id))
        return vordo::kReplyError;
    s->columns = s->prepared->Describe();
    // Run again by an execute request, the text's first result is this.
    if (!s->laterTexts.empty())
        s->firstColumns = s->columns;
    if (!RunLater(*s, id))
        return vordo::kReplyError;
    PutResultsLeft(*s, m);
    return PutDescription(*s, m, id) ? vordo::kReplySuccess : vordo::kReplyError;
}

// Turns the requested numbers into the ascending list NextRow walks: 3, 1, 3 becomes 1, 3. Callers
// must stop on false, as the list may then be partly filled.
bool Session::FetchColumns(ServerStatement& s, vordo::UInt16VectorElement& wanted, uint32_t id) {
    std::vector<unsigned>& columns = fetchColumns_;
    columns.clear();
    for (uint16_t i = 0; i < wanted.Count(); ++i) {
        unsigned c = wanted.At(i);
        if (c < 1 || c > s.columns.size()) {
            Fail(id, VORDAD_ERRORF(States::kInvalidColumnNumber, 0, "column %u does not exist; the result has %zu", c,
                                   s.columns.size()));
            return false;
        }
        columns.push_back(c);
    }
    std::sort(columns.begin(), columns.end());
    // unique only moves the repeats to the end; erase removes them.
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // The vector lives as long as the session, so without this its room would stay at the size of
    // the largest request.
    if (columns.capacity() > 4096)  // a request that repeated a column many times
        columns.shrink_to_fit();
    return true;
}

vordo::ReplyCode Session::NextRow(ServerStatement& s, vordo::FetchDataList& list, ServerError& error, bool carry) {
    // The cursor ends after the statement's maximum number of rows.
    if (s.options.maxRows && s.rowNumber >= s.options.maxRows) {
        s.Cursor().Close();
        s.onRow = false;
        error = VORDAD_ERROR(States::kNoData, 0, "no more rows");
        return vordo::kReplyNoData;
    }
    switch (s.Cursor().Next(error)) {
    case BackendStatement::Step::End:
        s.onRow = false;
        error = VORDAD_ERROR(States::kNoData, 0, "no more rows");
        return vordo::kReplyNoData;
    case BackendStatement::Step::Failed: s.onRow = false; return vordo::kReplyError;
    case BackendStatement::Step::Row: break;
    }
    s.onRow = true;
    ++s.rowNumber;
    vordo::FetchDataElement* value = list.Head();
    for (unsigned c : fetchColumns_) {
        // The elements of the previous row are decoded into again.
        if (!value) {
            value = new vordo::FetchDataElement;
            if (!value) {
                list.DeleteAll();
                error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a row");
                return vordo::kReplyError;
            }
            list.Append(value);
        }
        if (!PutColumn(s, c, scratch_, *value, ReplyValueLimit(options_.maxFrame), error)) {
            // The one-row fetch fails only for a column it was asked for:
            // the client decides, when the column is delivered or read.
            vordo::FetchDataElement::Failure failure{error.sqlstate.data(),
                                                     static_cast<uint16_t>(error.sqlstate.size()),
                                                     static_cast<int16_t>(error.native),
                                                     error.text.data(),
                                                     static_cast<uint32_t>(error.text.size()),
                                                     error.file.data(),
                                                     static_cast<uint16_t>(std::min<size_t>(error.file.size(), 0xFFFF)),
                                                     static_cast<int16_t>(error.line)};
            if (!carry || !value->SetFailure(static_cast<uint16_t>(c), failure)) {
                list.DeleteAll();
                if (carry)
                    error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a row");
                return vordo::kReplyError;
            }
            error = ServerError();
        }
        value = vordo::FetchDataList::NextOf(value);
    }
    while (value) {
        vordo::FetchDataElement* next = vordo::FetchDataList::NextOf(value);
        list.RemoveAndDelete(value);
        value = next;
    }
    return RowWithinLimit(list, error);
}

// A row whose values each fit but together outgrow a reply is refused
// whole: no reply could carry it, and a block fetch never splits a row.
vordo::ReplyCode Session::RowWithinLimit(vordo::FetchDataList& list, ServerError& error) {
    uint64_t size = 0;
    for (vordo::FetchDataElement* v = list.Head(); v; v = vordo::FetchDataList::NextOf(v))
        size += v->ElementSize();
    uint32_t limit = ReplyValueLimit(options_.maxFrame);
    if (size <= limit)
        return vordo::kReplySuccess;
    list.DeleteAll();
    error = ValueTooLarge("a row", size, limit);
    return vordo::kReplyError;
}

vordo::ReplyCode Session::Fetch(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!s->executed || s->columns.empty())
        return Fail(id, VORDAD_ERROR(States::kInvalidCursorState, 0, "the statement has no open result set"));
    if (!FetchColumns(*s, *m.columnNumberVector(), id))
        return vordo::kReplyError;
    ServerError error;
    vordo::ReplyCode rc = NextRow(*s, m.fetchDataSet()->List(), error);
    if (rc != vordo::kReplySuccess)
        return Fail(id, std::move(error), rc);
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::BlockFetch(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    m.blockEnd()->value = vordo::kReplySuccess;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!s->executed || s->columns.empty())
        return Fail(id, VORDAD_ERROR(States::kInvalidCursorState, 0, "the statement has no open result set"));
    if (!FetchColumns(*s, *m.columnNumberVector(), id))
        return vordo::kReplyError;
    return FillBlock(*s, m, id);
}

vordo::ReplyCode Session::FillBlock(ServerStatement& s, vordo::CQMessage& m, uint32_t id) {
    vordo::FetchBlockElement& block = *m.fetchBlock();
    // The client's budget, within vordad's own bound on what one reply holds.
    uint32_t rows = std::max<uint32_t>(1, m.blockRows()->value);
    uint64_t budget = std::min<uint64_t>(m.blockBytes()->value, kMaxBlockBytes);
    if (s.pending) {
        if (!block.AppendRow(*s.pending))
            return Fail(id, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a block of rows"));
        s.pending.reset();
    }
    vordo::FetchDataSetElement& row = blockRow_;
    while (block.Rows() < rows) {
        ServerError error;
        vordo::ReplyCode rc = NextRow(s, row.List(), error, true);
        if (rc != vordo::kReplySuccess) {
            // The end or the failure ends the block at its row; the
            // client reads its record from the block, not by request.
            m.blockEnd()->value = rc;
            PutRecord(m, error);
            break;
        }
        // A row is never split, and a block holds at least one.
        if (block.Rows() > 0 && block.Bytes() + uint64_t(row.ElementSize()) > budget) {
            s.pending = CopyRow(row);
            if (!s.pending)
                return Fail(id, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a row"));
            break;
        }
        if (!block.AppendRow(row)) {
            block.Clear();
            return Fail(id, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a block of rows"));
        }
    }
    scratch_.Trim();
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::FirstBlockExecDirect(vordo::CQMessage& m) {
    m.numberOfRows()->value = -1;
    vordo::ReplyCode rc = ExecDirect(m);
    if (rc != vordo::kReplySuccess)
        return rc;
    uint32_t id = m.statementId()->value;
    return FirstBlock(*FindStatement(id), m, id);
}

vordo::ReplyCode Session::FirstBlockExecute(vordo::CQMessage& m) {
    m.numberOfRows()->value = -1;
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    // The earlier cursor is closed first, as by the close request the
    // client may have left out after the server closed it (its answers
    // then are those after a close, whatever the execution does).
    s->Reset();
    vordo::ReplyCode rc = Execute(m);
    if (rc != vordo::kReplySuccess)
        return rc;
    return FirstBlock(*s, m, id);
}

vordo::ReplyCode Session::FirstBlock(ServerStatement& s, vordo::CQMessage& m, uint32_t id) {
    int64_t count = s.rowCount;
    m.numberOfRows()->value = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    m.blockEnd()->value = vordo::kReplySuccess;
    if (s.columns.empty())
        return vordo::kReplySuccess;
    fetchColumns_.resize(s.columns.size());
    for (size_t c = 0; c < fetchColumns_.size(); ++c)
        fetchColumns_[c] = static_cast<unsigned>(c + 1);
    // The statement ran: a block that cannot be made fails at its first
    // row, not the execution.
    if (FillBlock(s, m, id) != vordo::kReplySuccess) {
        m.fetchBlock()->Clear();
        s.pending.reset();
        m.blockEnd()->value = vordo::kReplyError;
        PutRecord(m, lastError_);
        lastError_ = ServerError();
    }
    // At the end or a failure the engine's cursor goes now, since the
    // client sends no close for it; the statement still answers as at its
    // end until it is closed or executed again.
    if (m.blockEnd()->value != vordo::kReplySuccess) {
        s.Cursor().Close();
        s.onRow = false;
    }
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::GetData(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    int column = m.columnNumber()->value;
    vordo::FetchDataElement* out = m.fetchData();
    out->Set(static_cast<uint16_t>(column), nullptr, 0, true);
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!s->onRow)
        return Fail(id, VORDAD_ERROR(States::kInvalidCursorState, 0, "the cursor does not stand on a row"));
    if (column < 1 || static_cast<size_t>(column) > s->columns.size())
        return Fail(id, VORDAD_ERRORF(States::kInvalidColumnNumber, 0, "column %d does not exist; the result has %zu",
                                      column, s->columns.size()));
    ServerError error;
    if (!PutColumn(*s, static_cast<unsigned>(column), scratch_, *out, ReplyValueLimit(options_.maxFrame), error)) {
        out->Set(static_cast<uint16_t>(column), nullptr, 0, true);
        return Fail(id, std::move(error));
    }
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::RowNumber(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    m.rowNumber()->value = s->onRow ? s->rowNumber : 0;
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::RowCount(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    m.numberOfRows()->value = -1;
    if (!s)
        return vordo::kReplyError;
    int64_t n = s->executed ? s->rowCount : -1;
    m.numberOfRows()->value = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
    return vordo::kReplySuccess;
}

vordo::ReplyCode Session::FreeStmt(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    int32_t option = m.freeOption()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    switch (option) {
    case 0:  // SQL_CLOSE
        s->Reset();
        return vordo::kReplySuccess;
    case 1:  // SQL_DROP
        statements_.erase(id);
        return vordo::kReplySuccess;
    case 2:  // SQL_UNBIND: the bindings live in the driver
    case 3:  // SQL_RESET_PARAMS: so do the parameters
        return vordo::kReplySuccess;
    }
    return Fail(id, VORDAD_ERRORF(States::kOptionTypeOutOfRange, 0, "free option %d is not valid", option));
}

}  // namespace vordad
