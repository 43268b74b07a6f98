#include "statements/fetch.h"

#include <sqlext.h>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "wire/data_elements.h"
#include "wire/messages.h"
#include "exchange/outcome.h"
#include "statements/bound_column.h"
#include "statements/cursor.h"
#include "statements/date_time_types.h"
#include "statements/lifecycle.h"
#include "statements/result_columns.h"
#include "statements/statement.h"
#include "statements/value_delivery.h"
#include "types/typed_value.h"

namespace vordo {

namespace {

// A server warning comes with a complete reply: its row, value or count is
// delivered as with success, and the warning stays the call's result.
bool Answered(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

bool Requested(const TypedValue& column) { return column.binding || (column.flags & TypedValue::kReadByGetData); }

// The conversions a column's SQL type refuses outright.
bool Refused(int32_t sqlType, SQLSMALLINT cType) {
    bool dateOrTime = cType == SQL_C_DATE || cType == SQL_C_TIME || cType == SQL_C_TIMESTAMP;
    bool text = cType == SQL_C_BINARY || cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_DEFAULT;
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_FLOAT:
    case SQL_REAL: return dateOrTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return !text;
    case SQL_DATE: return !(text || cType == SQL_C_DATE || cType == SQL_C_TIMESTAMP);
    case SQL_TIME: return !(text || cType == SQL_C_TIME || cType == SQL_C_TIMESTAMP);
    case SQL_TIMESTAMP: return !(text || dateOrTime);
    default: return false;
    }
}

// After the first delivery of a value that is read in pieces: what the
// next SQLGetData on the column continues from.
void OpenPieces(Statement& stmt, uint16_t number, ConversionTarget target, SQLRETURN rc, SQLPOINTER buffer,
                SQLLEN bufferLength, SQLLEN total) {
    GetDataPieces& pieces = stmt.pieces;
    if (rc == SQL_ERROR || total < 0 || total > SQLLEN(UINT32_MAX))
        return;
    pieces.column = number;
    pieces.target = target;
    pieces.total = static_cast<uint32_t>(total);
    pieces.finished = rc == SQL_SUCCESS;
    SQLLEN room = (!buffer || bufferLength <= 0) ? 0 : (target == kToChar ? bufferLength - 1 : bufferLength);
    // A wide piece fills the whole units before its NUL.
    if (target == kToWChar)
        room = buffer && bufferLength >= 2 ? 2 * (bufferLength / 2 - 1) : 0;
    pieces.offset = static_cast<uint32_t>(room < total ? room : total);
}

// SQLGetData's delivery of the value of column number, opening the pieces
// of a long one. The next fetch requests the column again.
SQLRETURN DeliverValue(Statement& stmt, uint16_t number, TypedValue& column, const FetchDataElement& value,
                       ConversionTarget target, bool pieces, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
    column.flags |= TypedValue::kReadByGetData;
    // A value refused before any of it is delivered leaves the
    // application's length as it was.
    SQLLEN total = pcbValue ? *pcbValue : SQL_NO_TOTAL;
    SQLRETURN rc = Deliver(stmt, column, value, target, rgbValue, cbValueMax, &total);
    if (pcbValue)
        *pcbValue = total;
    if (pieces && !value.IsNull())
        OpenPieces(stmt, number, target, rc, rgbValue, cbValueMax, total);
    return rc;
}

// Where element row of a binding's rowset arrays lies: column-wise, the
// buffer's elements are cbValueMax apart (a fixed-size C type's size for
// those) and the lengths an array; row-wise, both step by the row size.
struct Place {
    SQLPOINTER buffer;
    SQLLEN* length;
};

Place PlaceOf(const Statement& stmt, const BoundColumn& b, ConversionTarget target, uint32_t row) {
    if (row == 0)
        return {b.buffer, b.length};
    if (stmt.bindType == SQL_BIND_BY_COLUMN) {
        SQLLEN size = TargetSize(target);
        if (size == 0)
            size = b.bufferLength > 0 ? b.bufferLength : 0;
        return {static_cast<char*>(b.buffer) + size * SQLLEN(row), b.length ? b.length + row : nullptr};
    }
    size_t step = size_t(stmt.bindType) * row;
    SQLLEN* length = b.length ? reinterpret_cast<SQLLEN*>(reinterpret_cast<char*>(b.length) + step) : nullptr;
    return {static_cast<char*>(b.buffer) + step, length};
}

// Delivers the values of a fetched row into element row of the bound
// buffers; the values of the columns without a binding (of every column,
// when read from a block) are kept for SQLGetData.
// A template on where the row came from, so that the one-row fetch of
// every row pays for none of the block's cases.
template <bool fromBlock>
SQLRETURN DeliverRow(Statement& stmt, FetchDataSetElement& values, uint32_t row, bool retrieve, SQLRETURN rc) {
    // The values come in the order of the vector: the column walk goes on
    // from the previous value's column and restarts only for a lower number.
    TypedValue* column = stmt.resultColumns.Head();
    uint32_t at = 1;
    bool failed = false;
    for (FetchDataElement* value = values.List().Head(); value; value = FetchDataList::NextOf(value)) {
        uint32_t wanted = value->ColumnNumber();
        if (wanted < at) {
            column = stmt.resultColumns.Head();
            at = 1;
        }
        while (column && at < wanted) {
            column = ResultColumnList::NextOf(column);
            ++at;
        }
        if (!column || at != wanted)
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kUnknownFetchedColumn);
        BoundColumn* b = column->binding;
        if (fromBlock)
            column->kept = value;
        if (!b || !retrieve || failed) {
            if (!b)
                column->kept = value;
            continue;
        }
        int32_t sqlType = column->description.sqlType;
        if (b->targetSqlType != sqlType) {
            b->targetKnown = TargetOf(b->cType, sqlType, &b->target);
            b->targetSqlType = sqlType;
        }
        ConversionTarget target = b->target;
        if (!b->targetKnown) {
            VORDO_PUSH(stmt, SQL_ERROR, diag::kProgramTypeOutOfRange);
            failed = true;
        } else {
            Place place = PlaceOf(stmt, *b, target, row);
            SQLRETURN delivered = Deliver(stmt, *column, *value, target, place.buffer, b->bufferLength, place.length);
            if (delivered == SQL_ERROR)
                failed = true;
            if (delivered == SQL_SUCCESS_WITH_INFO)
                rc = SQL_SUCCESS_WITH_INFO;
        }
        // The first failing column ends the delivery; from a block, the
        // rest of the row is still kept for SQLGetData.
        if (failed && !fromBlock)
            return SQL_ERROR;
    }
    return failed ? SQL_ERROR : rc;
}

// The next row of the cursor into element row of the bound buffers, the
// columns the application reads marked kWanted first; fetched says whether
// a row came (its delivery may still have failed).
template <bool fromBlock>
SQLRETURN FetchRowFrom(Statement& stmt, uint32_t row, bool retrieve, bool* fetched) {
    uint32_t wanted = 0;
    for (TypedValue* c = stmt.resultColumns.Head(); c; c = ResultColumnList::NextOf(c)) {
        c->kept = nullptr;
        bool reads = Requested(*c) && retrieve;
        c->flags = reads ? TypedValue::kWanted : 0;
        if (!fromBlock)
            wanted += reads ? 1 : 0;
    }
    // Never taken: a description counts its columns in 16 bits, so no
    // result has more than the vector can name.
    if (!fromBlock && wanted > UINT16_MAX)
        return SQL_ERROR;
    FetchDataSetElement* values = nullptr;
    SQLRETURN rc = stmt.cursor.NextRow<fromBlock>(stmt, static_cast<uint16_t>(wanted), values);
    if (!Answered(rc))
        return rc;
    if (fromBlock) {
        // A value the server could not send fails the fetch when the
        // one-row fetch would have asked for it, and else SQLGetData.
        TypedValue* column = stmt.resultColumns.Head();
        uint32_t at = 1;
        for (FetchDataElement* v = values->List().Head(); v; v = FetchDataList::NextOf(v)) {
            if (!v->Failed())
                continue;
            if (v->ColumnNumber() < at) {
                column = stmt.resultColumns.Head();
                at = 1;
            }
            while (column && at < v->ColumnNumber()) {
                column = ResultColumnList::NextOf(column);
                ++at;
            }
            if (column && at == v->ColumnNumber() && (column->flags & TypedValue::kWanted))
                return Cursor::ValueFailure(stmt, *v);
        }
    }
    *fetched = true;
    // The one-row fetch asked for nothing when nothing is retrieved.
    return DeliverRow<fromBlock>(stmt, *values, row, fromBlock ? retrieve : true, rc);
}

// Fetches the next row into element row of the bound buffers.
SQLRETURN FetchRow(Statement& stmt, uint32_t row, bool* fetched) {
    stmt.pieces.Reset();
    // SQL_RD_OFF: the cursor moves and nothing is retrieved.
    bool retrieve = stmt.retrieveData != SQL_RD_OFF;
    if (Cursor::ReadsBlocks(stmt))
        return FetchRowFrom<true>(stmt, row, retrieve, fetched);
    return FetchRowFrom<false>(stmt, row, retrieve, fetched);
}

}  // namespace

SQLRETURN BindCol(Statement& stmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                  SQLLEN* pcbValue) {
    fCType = DriverDateTimeType(stmt, fCType);
    if (icol == 0)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kBookmarks);
    TypedValue* column = ResultColumn(stmt, icol);
    if (BoundColumn* present = FindBinding(stmt, icol)) {
        if (column)
            column->binding = nullptr;
        stmt.boundColumns.RemoveAndDelete(present);
    }
    if (!rgbValue)
        return SQL_SUCCESS;
    BoundColumn* binding = new BoundColumn(icol, fCType, rgbValue, cbValueMax, pcbValue);
    if (!binding)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    stmt.boundColumns.Append(binding);
    if (column)
        column->binding = binding;
    return SQL_SUCCESS;
}

SQLRETURN Fetch(Statement& stmt) {
    if (stmt.fetchedBy == Statement::kByExtendedFetch)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kSequenceError);
    bool fetched = false;
    SQLRETURN rc = FetchRow(stmt, 0, &fetched);
    if (fetched)
        stmt.fetchedBy = Statement::kBySQLFetch;
    return rc;
}

SQLRETURN ExtendedFetch(Statement& stmt, SQLUSMALLINT fetchType, SQLULEN* rowsFetched, SQLUSMALLINT* rowStatus) {
    // The cursor is forward-only: its only direction is the next rowset.
    if (fetchType != SQL_FETCH_NEXT)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kFetchTypeOutOfRange);
    // Before any result (or after its close) there is no rowset to fetch;
    // a connection that is gone says so instead, as for every request.
    bool executed = stmt.cursor.InExecutedState() || stmt.connection->TransportBroken();
    if (!executed || stmt.fetchedBy == Statement::kBySQLFetch)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kSequenceError);
    uint32_t rows = stmt.rowsetSize ? stmt.rowsetSize : 1;
    uint32_t count = 0, failed = 0;
    bool info = false;
    SQLRETURN rc = SQL_SUCCESS;
    // One request per row; the rowset ends early at the end of the result
    // or at a request the server refuses.
    for (; count < rows; ++count) {
        bool fetched = false;
        uint32_t records = stmt.errors.Count();
        SQLRETURN row = FetchRow(stmt, count, &fetched);
        if (!fetched) {
            if (row == SQL_NO_DATA_FOUND && count > 0) {
                // The end of the data inside a rowset is no condition of
                // the call: the server's record of it goes.
                while (stmt.errors.Count() > records)
                    stmt.errors.RemoveAndDelete(stmt.errors.Tail());
            }
            if (row == SQL_NO_DATA_FOUND || count == 0) {
                rc = row;
                break;
            }
            // The rows before it stay fetched: the failed one is marked and
            // its record kept, and the rowset ends with it.
            if (rowStatus)
                rowStatus[count] = SQL_ROW_ERROR;
            ++count;
            ++failed;
            break;
        }
        stmt.fetchedBy = Statement::kByExtendedFetch;
        stmt.rowsetFetched = rows;
        if (row == SQL_ERROR)
            ++failed;
        info = info || row == SQL_SUCCESS_WITH_INFO;
        if (rowStatus)
            rowStatus[count] = row == SQL_ERROR ? SQL_ROW_ERROR : SQL_ROW_SUCCESS;
    }
    if (rowsFetched)
        *rowsFetched = count;
    if (rowStatus) {
        for (uint32_t i = count; i < rows; ++i)
            rowStatus[i] = SQL_ROW_NOROW;
    }
    if (count == 0)
        return rc;
    if (failed == count)
        return SQL_ERROR;
    if (failed)
        return VORDO_PUSH(stmt, SQL_SUCCESS_WITH_INFO, diag::kErrorInRow);
    return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN MoreResults(Statement& stmt) {
    // Nothing executed, or closed already: no result, and nothing to ask.
    if (!stmt.cursor.InExecutedState())
        return SQL_NO_DATA_FOUND;
    // A text of several statements: the server moves on to the next one's
    // result, closing this one itself.
    if (stmt.cursor.ResultsLeft() > 0) {
        MoreResultsRequest request;
        if (request.ConstructionFailed())
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        stmt.cursor.KeepFirstResult(stmt);
        SQLRETURN rc = DescribeResult(stmt, StatementExchange(stmt, request), request.resultSetDescription());
        if (Answered(rc))
            stmt.cursor.NextResult(request, stmt.resultColumns.Head() != nullptr);
        return rc;
    }
    // The last result: what is left of its cursor is closed; a count has
    // nothing to close, and stays the row count.
    if (!stmt.resultColumns.Head()) {
        stmt.cursor.ResultsEnded();
        return SQL_NO_DATA_FOUND;
    }
    SQLRETURN rc = CloseStatement(stmt, SQL_CLOSE);
    return rc == SQL_ERROR ? rc : SQL_NO_DATA_FOUND;
}

SQLRETURN GetData(Statement& stmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                  SQLLEN* pcbValue) {
    fCType = DriverDateTimeType(stmt, fCType);
    if (icol == 0)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kBookmarks);
    // The server's current row is the last of a rowset, not the one an
    // application reading a rowset means.
    if (stmt.rowsetFetched > 1)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kGetDataInRowset);
    TypedValue* column = ResultColumn(stmt, icol);
    if (!column)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kColumnOutOfRange);
    int32_t sqlType = column->description.sqlType;
    if (Refused(sqlType, fCType))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kInvalidConversion);
    ConversionTarget target;
    if (!TargetOf(fCType, sqlType, &target))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kProgramTypeOutOfRange);

    bool pieces = DeliversInPieces(*column, target);
    if (pieces && stmt.pieces.Continues(icol, target)) {
        if (stmt.pieces.finished)
            return SQL_NO_DATA_FOUND;
        return DeliverPiece(stmt, *column, rgbValue, cbValueMax, pcbValue);
    }
    stmt.pieces.Reset();

    if (column->kept && column->kept->Failed() && stmt.cursor.InBlocks()) {
        // As the server's answer to the get-data request would have been.
        return Cursor::ValueFailure(stmt, *column->kept);
    }
    if (column->kept)
        return DeliverValue(stmt, icol, *column, *column->kept, target, pieces, rgbValue, cbValueMax, pcbValue);
    // Read in blocks, the server's cursor is ahead of the application's:
    // it is asked only when it stands on no row and answers as it would.
    if (!stmt.cursor.ServerAnswersForRow())
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kNoResultSet);
    // Not in the row the fetch brought: the server sends this one value.
    GetDataRequest request;
    if (request.ConstructionFailed())
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    request.columnNumber()->value = static_cast<int16_t>(icol);
    SQLRETURN requestRc = StatementExchange(stmt, request);
    if (!Answered(requestRc))
        return requestRc;
    // Never null: the reply's elements are built with the request, whose
    // construction was checked above.
    const FetchDataElement* value = request.fetchData();
    if (!value)
        return SQL_ERROR;
    SQLRETURN rc = DeliverValue(stmt, icol, *column, *value, target, pieces, rgbValue, cbValueMax, pcbValue);
    return rc == SQL_SUCCESS ? requestRc : rc;
}

SQLRETURN RowCount(Statement& stmt, SQLLEN* pcrow) {
    // The execution's reply carried it: the request would answer the same.
    int32_t carried = 0;
    if (stmt.cursor.RowCount(&carried)) {
        if (!pcrow)
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kNullPcrow);
        *pcrow = carried;
        return SQL_SUCCESS;
    }
    RowCountRequest request;
    SQLRETURN rc = StatementExchange(stmt, request);
    if (!Answered(rc))
        return rc;
    if (!pcrow)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kNullPcrow);
    Int32Element* rows = request.numberOfRows();
    *pcrow = rows ? rows->value : 0;
    return rc;
}

}  // namespace vordo
