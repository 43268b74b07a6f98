// Statement: the object behind an HSTMT. It exists twice: here, holding what
// the application handed over and what the server described, and on the
// server, known by its server statement id.
#pragma once

#include <sqltypes.h>

#include <cstdint>

#include "core/error_data.h"
#include "base/list.h"
#include "statements/get_data_pieces.h"

namespace vordo {

class BoundColumn;
class BoundParameter;
class Connection;
class CQMessage;
class BlockFetchRequest;
class FetchDataSetElement;
class FetchRequest;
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

    ~Statement() override;

    // The execute request while a data-at-execution sequence is open.
    void DiscardInFlight();

    CQMessage* inFlight = nullptr;  // owned
    uint32_t bookmarkOption = 0;    // SQL_UB_OFF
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
    // Built by the cursor's first fetch and sent again for every row: its
    // reply is the current row, whose values of the requested columns
    // without a binding SQLGetData reads until the next fetch.
    FetchRequest* fetchRequest = nullptr;  // owned
    GetDataPieces pieces;
    // A cursor read in blocks, when the server named block-fetch: the
    // request and its reply (the block being read), the row taken from it,
    // and the cursor's place, which the server no longer knows.
    struct Blocks {
        BlockFetchRequest* request = nullptr;  // owned
        FetchDataSetElement* row = nullptr;    // owned
        bool open = false;                     // a block has been received
        bool endTaken = false;                 // its end code has been reported
        // The server's cursor stands on no row (its block ended, or it
        // refused the request): what SQLGetData cannot serve it may ask.
        bool serverOffRow = false;
        uint32_t nextRows = 0;  // rows the next block asks for
        uint32_t rowNumber = 0;
        bool onRow = false;
        // The execution whose reply carried the first block, until it is
        // read; owned.
        CQMessage* first = nullptr;
        // From an execution that carried the first block: the server holds
        // no cursor (no result, or the block reached its end), so closing
        // it needs no request; and the row count the reply carried.
        bool serverClosed = false;
        bool rowCountKnown = false;
        int32_t rowCount = -1;

        bool Used() const { return request || first; }
    } blocks;
    // A close the driver skipped because the server had closed the cursor
    // itself; it goes before the next request whose answer it changes.
    bool closeOwed = false;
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

// The outcome of an exchange of the statement: records go to the statement;
// the error request carries its server statement id over its connection's
// transport.
SQLRETURN MapOutcome(Statement& statement, int32_t returnCode, int status);

}  // namespace vordo
