#include "statements/execution.h"

#include <sqlext.h>

#include <memory>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "base/string.h"
#include "wire/data_elements.h"
#include "wire/messages.h"
#include "exchange/outcome.h"
#include "statements/execution_request.h"
#include "statements/lifecycle.h"
#include "statements/parameter_markers.h"
#include "statements/result_columns.h"
#include "statements/statement_options.h"
#include "statements/statement.h"
#include "types/bound_parameter.h"
#include "types/parameter_conversion.h"
#include "types/typed_value.h"

namespace vordo {

namespace {

SQLRETURN MemoryFailure(Statement& stmt) { return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory); }

bool AtExecution(const SQLLEN* length) {
    return length && (*length == SQL_DATA_AT_EXEC || *length <= SQL_LEN_DATA_AT_EXEC_OFFSET);
}

bool Ignored(const BoundParameter& p) { return p.currentLength && *p.currentLength == SQL_IGNORE; }

// The n-th set of an array of parameter sets: the values lie one element
// size apart from the bound buffer, the lengths one apart from pcbValue.
void SelectSet(BoundParameter& p, uint64_t set) { p.currentLength = p.pcbValue ? p.pcbValue + set : nullptr; }

SQLPOINTER ValueOfSet(const BoundParameter& p, uint64_t set) {
    if (!p.rgbValue || set == 0)
        return p.rgbValue;
    return static_cast<uint8_t*>(p.rgbValue) + set * ParameterElementSize(p);
}

// Starts an execution: what is left of the result before it goes (the
// server replaces its own), and the in-flight request is a fresh one with
// an empty parameter set. SQL_SUCCESS, or the failure recorded.
SQLRETURN OpenExecution(Statement& stmt, Run run, const String* text) {
    stmt.dataAtExecState = DAE_IDLE;
    stmt.ForgetCursor();
    stmt.DiscardInFlight();
    stmt.inFlight = NewStatementRequest(stmt, run, text);
    if (!stmt.inFlight)
        return SQL_ERROR;
    stmt.pendingParameterSet = stmt.inFlight->parameterDataSetElement();
    return SQL_SUCCESS;
}

SQLRETURN RunExecution(Statement& stmt) {
    SQLRETURN rc = AppendParameters(stmt, stmt.parameters.Head());
    if (rc != SQL_SUCCESS)
        return rc;
    return SendExecution(stmt);
}

// One execution of open's request per parameter set, in order. A set that
// fails ends the batch with SQL_ERROR; the number of the set being executed
// stays in the application's counter, so it names the failing one. open
// makes the set's request: SQL_SUCCESS, or the failure it recorded.
template <class Open>
SQLRETURN RunSets(Statement& stmt, Open open) {
    stmt.paramSet = 0;
    if (stmt.paramSets <= 1) {
        if (stmt.paramSetsProcessed)
            *stmt.paramSetsProcessed = 1;
        SQLRETURN opened = open();
        if (opened != SQL_SUCCESS) {
            stmt.DiscardInFlight();
            return opened;
        }
        return RunExecution(stmt);
    }
    if (AnySetAtExecution(stmt)) {
        if (stmt.paramSetsProcessed)
            *stmt.paramSetsProcessed = 0;
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kArrayDataAtExec);
    }
    SQLRETURN overall = SQL_NO_DATA_FOUND;
    for (uint64_t set = 0; set < stmt.paramSets && overall != SQL_ERROR; ++set) {
        if (stmt.paramSetsProcessed)
            *stmt.paramSetsProcessed = static_cast<SQLULEN>(set + 1);
        stmt.paramSet = set;
        SQLRETURN rc = open();
        if (rc == SQL_SUCCESS)
            rc = RunExecution(stmt);
        else
            stmt.DiscardInFlight();
        // No rows for one set is no failure of the batch.
        if (rc == SQL_SUCCESS_WITH_INFO || (rc == SQL_SUCCESS && overall == SQL_NO_DATA_FOUND))
            overall = rc;
        else if (rc != SQL_SUCCESS && rc != SQL_NO_DATA_FOUND)
            overall = SQL_ERROR;
    }
    stmt.paramSet = 0;
    return overall;
}

// An array of a prepared statement goes in batch requests when the server
// named them; sets at execution stay on the path that refuses them.
bool UsesBatches(Statement& stmt) {
    return stmt.paramSets > 1 && stmt.connection->extensions.batchExecute != 0 && !AnySetAtExecution(stmt);
}

// Sends the sets gathered in request, the first of them set number first
// (from 0). The sets up to a failing one are done and the counter names
// the failing one; after a lost connection it names the batch's first set,
// since which of its sets ran is unknown.
SQLRETURN SendBatch(Statement& stmt, BatchExecuteRequest& request, uint64_t first) {
    ParameterSetsElement& sets = *request.parameterSets();
    uint32_t count = sets.Sets();
    if (count == 0)
        return SQL_SUCCESS;
    SQLRETURN rc = StatementExchange(stmt, request);
    uint64_t named = first + 1;
    if (rc == SQL_SUCCESS) {
        uint32_t done = request.rowCounts()->Count();
        int32_t end = request.batchEnd()->value;
        bool failed = end == kReplyError;
        // Which sets ran is unknown after an end the server may not send:
        // the counter names the batch's first set, as after a lost reply.
        if (CheckReplyNumber(stmt, ReplyNumber::kBatchEnd, request.MessageCode(), end) != SQL_SUCCESS) {
            rc = SQL_ERROR;
        } else if (failed ? done >= count : done != count) {
            rc = VORDO_PUSH(stmt, SQL_ERROR, diag::kInternal);
        } else if (failed) {
            QueueServerRecord(stmt, request.errorCode()->value, request.sqlstate()->value.Str(),
                              request.errorText()->value.Str(), request.fileName()->value.Str(),
                              request.lineNumber()->value);
            rc = SQL_ERROR;
            named = first + done + 1;
        } else {
            named = first + count;
        }
    }
    if (stmt.paramSetsProcessed)
        *stmt.paramSetsProcessed = static_cast<SQLULEN>(named);
    sets.Clear();
    return rc == SQL_SUCCESS ? SQL_SUCCESS : SQL_ERROR;
}

// Every set of the array in as few batch requests as kBatchBytes allows,
// with today's outcome: the sets before a failing one are done, the
// failing one is named by the counter and the rest never run. A set that
// cannot be converted fails where it stands: the sets before it go first.
SQLRETURN RunBatches(Statement& stmt) {
    stmt.dataAtExecState = DAE_IDLE;
    stmt.ForgetCursor();
    stmt.DiscardInFlight();
    BatchExecuteRequest request;
    if (request.ConstructionFailed())
        return MemoryFailure(stmt);
    ParameterSetsElement& sets = *request.parameterSets();
    ParameterDataSetElement set;
    uint64_t first = 0;
    SQLRETURN rc = SQL_SUCCESS;
    for (uint64_t n = 0; n < stmt.paramSets; ++n) {
        stmt.paramSet = n;
        set.SetList(nullptr);
        stmt.pendingParameterSet = &set;
        uint32_t mark = stmt.errors.Count();
        SQLRETURN converted = AppendParameters(stmt, stmt.parameters.Head());
        if (converted == SQL_SUCCESS && sets.Sets() > 0 && uint64_t(sets.Bytes()) + set.ElementSize() > kBatchBytes) {
            rc = SendBatch(stmt, request, first);
            first = n;
            if (rc != SQL_SUCCESS)
                break;
        }
        if (converted == SQL_SUCCESS && !sets.AppendSet(set))
            converted = MemoryFailure(stmt);
        if (converted == SQL_SUCCESS)
            continue;
        // Set n failed before leaving: its records stand only once the sets
        // before it all succeeded.
        ErrorList held;
        ErrorData* record = stmt.errors.Head();
        for (uint32_t i = 0; record && i < mark; ++i)
            record = ErrorList::NextOf(record);
        while (record) {
            ErrorData* next = ErrorList::NextOf(record);
            held.Append(stmt.errors.Remove(record));
            record = next;
        }
        if (SendBatch(stmt, request, first) == SQL_SUCCESS) {
            while (ErrorData* kept = held.Head())
                stmt.errors.Append(held.Remove(kept));
            if (stmt.paramSetsProcessed)
                *stmt.paramSetsProcessed = static_cast<SQLULEN>(n + 1);
        }
        rc = SQL_ERROR;
        break;
    }
    if (rc == SQL_SUCCESS)
        rc = SendBatch(stmt, request, first);
    stmt.pendingParameterSet = nullptr;
    stmt.paramSet = 0;
    return rc;
}

}  // namespace

bool AnySetAtExecution(const Statement& stmt) {
    for (const BoundParameter* p = stmt.parameters.Head(); p && p->ipar <= stmt.markedParameters;
         p = ParameterList::NextOf(p)) {
        for (uint64_t set = 0; p->pcbValue && set < stmt.paramSets; ++set) {
            if (AtExecution(p->pcbValue + set))
                return true;
        }
    }
    return false;
}

SQLRETURN AppendConverted(Statement& stmt, BoundParameter& p) {
    std::unique_ptr<ParameterDataElement> element(new ParameterDataElement);
    if (!element || !element->Set(p.ipar, p.fSqlType, p.convertedValue, p.convertedLength, p.convertedNull))
        return MemoryFailure(stmt);
    stmt.pendingParameterSet->List().Append(element.release());
    return SQL_SUCCESS;
}

SQLRETURN AppendParameters(Statement& stmt, BoundParameter* first) {
    // Bindings stay until SQL_RESET_PARAMS, and the statement takes only
    // those its markers name: a text with fewer markers than the last one
    // runs with the same bindings.
    for (BoundParameter* p = first; p && p->ipar <= stmt.markedParameters; p = ParameterList::NextOf(p)) {
        SelectSet(*p, stmt.paramSet);
        if (Ignored(*p))
            continue;
        if (AtExecution(p->currentLength)) {
            stmt.currentParameter = p;
            stmt.dataAtExecState = DAE_REQUESTED;
            return SQL_NEED_DATA;
        }
        // Each execution reads the bound buffer again, whatever an earlier
        // NULL or data-at-execution sequence left as the current value.
        p->SetCurrent(ValueOfSet(*p, stmt.paramSet));
        if (!ConvertParameter(*p, stmt, stmt.connection->nativeLengths))
            return SQL_ERROR;
        SQLRETURN rc = AppendConverted(stmt, *p);
        if (rc != SQL_SUCCESS)
            return rc;
    }
    return SQL_SUCCESS;
}

SQLRETURN SendExecution(Statement& stmt) {
    CQMessage& request = *stmt.inFlight;
    SQLRETURN rc = StatementExchange(stmt, request);
    if (request.ReturnsDescription())
        rc = DescribeResult(stmt, rc, request.resultSetDescription());
    if (CarriesFirstBlock(request) && (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO))
        stmt.cursor.Executed(stmt.inFlight, stmt.resultColumns.Head() != nullptr);
    stmt.DiscardInFlight();
    stmt.dataAtExecState = DAE_IDLE;
    return rc;
}

SQLRETURN Prepare(Statement& stmt, const SQLCHAR* text, SQLINTEGER length) {
    String sql;
    if (!sql.SetString(reinterpret_cast<const char*>(text), length))
        return MemoryFailure(stmt);
    stmt.resultColumns.DeleteAll();
    stmt.preparedMarkers = 0;
    stmt.markedParameters = kEveryParameter;
    std::unique_ptr<CQMessage> request = NewStatementRequest(stmt, Run::kPrepare, &sql);
    if (!request)
        return SQL_ERROR;
    SQLRETURN rc = DescribeResult(stmt, StatementExchange(stmt, *request), request->resultSetDescription());
    if (SQL_SUCCEEDED(rc)) {
        stmt.preparedMarkers = CountParameterMarkers(sql.Text(), sql.Length());
        stmt.markedParameters = HighestMarkedParameter(sql.Text(), sql.Length());
    }
    return rc;
}

SQLRETURN Execute(Statement& stmt) {
    if (SendQueryTimeout(stmt) != SQL_SUCCESS)
        return SQL_ERROR;
    if (UsesBatches(stmt))
        return RunBatches(stmt);
    return RunSets(stmt, [&] { return OpenExecution(stmt, Run::kExecute, nullptr); });
}

SQLRETURN ExecDirect(Statement& stmt, const SQLCHAR* text, SQLINTEGER length) {
    if (SendQueryTimeout(stmt) != SQL_SUCCESS)
        return SQL_ERROR;
    stmt.resultColumns.DeleteAll();
    stmt.preparedMarkers = 0;
    String sql;
    if (!sql.SetString(reinterpret_cast<const char*>(text), length))
        return MemoryFailure(stmt);
    stmt.markedParameters = HighestMarkedParameter(sql.Text(), sql.Length());
    // Every set carries the text again: direct execution leaves nothing
    // prepared that a later set could execute.
    return RunSets(stmt, [&] { return OpenExecution(stmt, Run::kExecDirect, &sql); });
}

SQLRETURN ParamOptions(Statement& stmt, SQLULEN crow, SQLULEN* pirow) {
    if (crow == 0)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kRowValueOutOfRange);
    stmt.paramSets = crow;
    stmt.paramSetsProcessed = pirow;
    return SQL_SUCCESS;
}

SQLRETURN NumParams(Statement& stmt, SQLSMALLINT* pcpar) {
    // The bindings when there are any; before the first, the markers, which
    // is what applications that bind by the count need.
    uint32_t bound = stmt.parameters.Count();
    if (pcpar)
        *pcpar = static_cast<SQLSMALLINT>(bound > 0 ? bound : stmt.preparedMarkers);
    return SQL_SUCCESS;
}

}  // namespace vordo
