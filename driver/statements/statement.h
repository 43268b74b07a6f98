// Statement: the object behind an HSTMT. It exists twice: here, holding what
// the application handed over and what the server described, and on the
// server, known by its server statement id.
#pragma once

#include <sqltypes.h>

#include <cstdint>
#include <memory>

#include "core/error_data.h"
#include "base/list.h"
#include "statements/cursor.h"
#include "statements/get_data_pieces.h"
#include "statements/parameter_markers.h"

namespace vordo {

class BoundColumn;
class BoundParameter;
class Connection;
class CQMessage;
class ParameterDataSetElement;
class TypedValue;

using BoundColumnList = TypedList<BoundColumn>;
using ParameterList = TypedList<BoundParameter>;
using ResultColumnList = TypedList<TypedValue>;

// Data-at-execution states.
enum DataAtExecState : uint32_t { DAE_IDLE = 0, DAE_REQUESTED = 1, DAE_RECEIVING = 2 };

class Statement : public HandleObject {
public:
    static constexpr HandleKind kHandleKind = HandleKind::Statement;

    // Out of line, where the messages it owns are complete.
    Statement();
    ~Statement() override;

    // The execute request while a data-at-execution sequence is open.
    void DiscardInFlight();
    // The cursor goes or is replaced (a new execution, a new result):
    // nothing of its rows may be handed out later. A close still owed
    // stays owed.
    void ForgetCursor();
    // The application closes the cursor, or drops the statement with it
    // (dropping): as ForgetCursor. True when the close request is to go
    // now, false when the server closed its cursor itself and the close is
    // owed instead.
    bool CloseCursor(bool dropping);

    std::unique_ptr<CQMessage> inFlight;
    uint32_t bookmarkOption = 0;  // SQL_UB_OFF
    // SQL_BIND_TYPE: 0 column-wise, else the size of the application's row.
    uint64_t bindType = 0;
    BoundColumnList boundColumns;
    uint32_t concurrency = 1;                                // SQL_CONCUR_READ_ONLY
    Connection* connection = nullptr;                        // not owned
    BoundParameter* currentParameter = nullptr;              // not owned
    uint32_t cursorType = 0;                                 // SQL_CURSOR_FORWARD_ONLY
    ParameterDataSetElement* pendingParameterSet = nullptr;  // inside inFlight
    ParameterList parameters;                                // ascending parameter number
    uint16_t preparedMarkers = 0;                            // parameter markers of the prepared text
    // The highest parameter the text the server's statement holds names
    // (prepared, or run directly): the bindings above it are kept but not
    // sent. Every one before the first text and after a failed prepare.
    uint16_t markedParameters = kEveryParameter;
    // Arrays of parameter sets (SQLParamOptions): how many, where the number
    // of the set being executed is stored, and the set now being sent.
    uint64_t paramSets = 1;
    SQLULEN* paramSetsProcessed = nullptr;  // not owned
    uint64_t paramSet = 0;
    uint32_t maxLength = 0;
    uint32_t maxRows = 0;
    uint32_t noscan = 0;  // SQL_NOSCAN_OFF
    uint32_t queryTimeout = 0;
    // What the server statement has (query-timeout).
    uint32_t serverQueryTimeout = 0;
    ResultColumnList resultColumns;  // empty: no result set
    // The column last found by number, where the next search starts when
    // the list is unchanged: callers go through wide results in order.
    struct {
        uint64_t changes = 0;
        uint32_t number = 0;
        TypedValue* column = nullptr;
    } lastColumn;
    uint32_t retrieveData = 1;  // SQL_RD_ON
    uint32_t rowsetSize = 1;
    // Set through the Unicode driver's SQLSetStmtAttr only: where its
    // SQLFetchScroll and SQLFetch report a rowset, and whether the
    // application set one of the ODBC 3 row attributes.
    SQLULEN* rowsFetchedPtr = nullptr;     // not owned
    SQLUSMALLINT* rowStatusPtr = nullptr;  // not owned
    bool fetchesRowsets = false;
    uint32_t dataAtExecState = DAE_IDLE;
    // The result being read: its rows, its end, what the server still holds.
    Cursor cursor;
    GetDataPieces pieces;
    // How the open cursor has been fetched: the two fetch calls do not mix
    // on one cursor. Back to kNotFetched when the cursor goes.
    enum FetchedBy : uint8_t { kNotFetched, kBySQLFetch, kByExtendedFetch } fetchedBy = kNotFetched;
    // Rows the last SQLExtendedFetch asked for: SQLGetData reads the
    // current row, which is the rowset only when it has one row.
    uint32_t rowsetFetched = 0;
    uint32_t serverId = 0;
};

// Registers a new statement of conn; it runs under the connection's lock.
void AddStatement(Connection& conn, Statement* stmt);

// The outcome of the exchange of request for the statement: records go to
// the statement; the error request carries its server statement id over
// its connection's transport.
SQLRETURN MapOutcome(Statement& statement, const CQMessage& request, int32_t returnCode, int status);

}  // namespace vordo
