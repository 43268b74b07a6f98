// The scenarios both injection tests run: each is what an application does
// from allocating the environment to the last call before freeing it.
#include <cstring>

#include <string>
#include <vector>

#include "fake_server.h"
#include "peer/driver_fixture.h"
#include "session.h"
#include "std_allocations.h"

#include <sqlucode.h>

namespace vrel {

namespace {

// ODBC declares even input text as non-const SQLCHAR*, so the const is cast away. Pass the result
// only as an argument the call reads: most callers hand in string literals, which must not be
// written to.
SQLCHAR* S(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

void ConnectOnly(Session& s) {
    if (s.Connect())
        s.Disconnect();
}

// No option call depends on the one before, so a failed one does not end the scenario; only a
// failed connect does.
void Options(Session& s) {
    if (!s.Connect())
        return;
    s.Call("SQLSetConnectOption autocommit", SQLSetConnectOption(s.dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    s.Call("SQLSetConnectOption access mode", SQLSetConnectOption(s.dbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY));
    s.Call("SQLSetConnectOption isolation", SQLSetConnectOption(s.dbc, SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED));
    s.Call("SQLSetConnectOption max rows", SQLSetConnectOption(s.dbc, SQL_MAX_ROWS, 10));
    SQLULEN value = 0;
    s.Call("SQLGetConnectOption", SQLGetConnectOption(s.dbc, SQL_AUTOCOMMIT, &value));
    SQLHSTMT stmt;
    if (s.AllocStmt(&stmt)) {
        s.Call("SQLSetStmtOption", SQLSetStmtOption(stmt, SQL_MAX_LENGTH, 100), stmt);
        s.Call("SQLGetStmtOption", SQLGetStmtOption(stmt, SQL_MAX_LENGTH, &value), stmt);
        s.Call("SQLSetCursorName", SQLSetCursorName(stmt, S("C1"), SQL_NTS), stmt);
        SQLCHAR name[32];
        SQLSMALLINT length = 0;
        s.Call("SQLGetCursorName", SQLGetCursorName(stmt, name, sizeof name, &length), stmt);
    }
    // Outside the statement's block, so both transaction calls still run when the statement could
    // not be allocated.
    s.Call("SQLTransact commit", SQLTransact(s.env, s.dbc, SQL_COMMIT));
    s.Call("SQLTransact rollback", SQLTransact(s.env, s.dbc, SQL_ROLLBACK));
}

// Reads one row of the result by SQLGetData, then gives up the cursor.
void ReadOneRow(Session& s, SQLHSTMT stmt) {
    // A failed fetch returns before the close below, so the cursor is then left as it is for the
    // caller.
    if (!s.Call("SQLFetch", SQLFetch(stmt), stmt))
        return;
    SQLCHAR text[64];
    SQLLEN length = 0;
    // Column 2 of the first row is FakeServer::kLongValue, 48 characters, which fits in 64 bytes
    // with its terminator. A buffer under 49 bytes would turn the plain success into a truncation
    // warning.
    s.Call("SQLGetData", SQLGetData(stmt, 2, SQL_C_CHAR, text, sizeof text, &length), stmt);
    s.Call("SQLFreeStmt close", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
}

void Catalogs(Session& s) {
    SQLHSTMT stmt;
    if (!s.Connect() || !s.AllocStmt(&stmt))
        return;
    // One statement serves all the catalog calls. ReadOneRow closes the cursor after its read,
    // which frees the statement for the next call.
    if (s.Call("SQLTables", SQLTables(stmt, nullptr, 0, S("%"), SQL_NTS, S("T%"), SQL_NTS, S("TABLE"), SQL_NTS), stmt))
        ReadOneRow(s, stmt);
    if (s.Call("SQLColumns", SQLColumns(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS, S("%"), SQL_NTS), stmt)) {
        SQLSMALLINT columns = 0;
        s.Call("SQLNumResultCols", SQLNumResultCols(stmt, &columns), stmt);
        SQLCHAR name[32];
        SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN precision = 0;
        s.Call("SQLDescribeCol",
               SQLDescribeCol(stmt, 2, name, sizeof name, &nameLength, &type, &precision, &scale, &nullable), stmt);
        ReadOneRow(s, stmt);
    }
    // This result and the two after it are neither fetched nor closed, so each call meets a
    // statement whose previous result is still unread.
    s.Call("SQLStatistics", SQLStatistics(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS, SQL_INDEX_ALL, 0), stmt);
    s.Call("SQLSpecialColumns",
           SQLSpecialColumns(stmt, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, S("T"), SQL_NTS, SQL_SCOPE_SESSION,
                             SQL_NULLABLE),
           stmt);
    s.Call("SQLTablePrivileges", SQLTablePrivileges(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS), stmt);
    if (s.Call("SQLGetTypeInfo", SQLGetTypeInfo(stmt, SQL_ALL_TYPES), stmt))
        ReadOneRow(s, stmt);
}

void Info(Session& s) {
    if (!s.Connect())
        return;
    char text[128];
    SQLSMALLINT length = 0;
    // Both success codes are accepted, because a text of more than 127 characters comes back cut
    // to the buffer with a warning.
    for (SQLUSMALLINT item : {SQL_DRIVER_NAME, SQL_DBMS_VER, SQL_DATA_SOURCE_NAME, SQL_USER_NAME, SQL_SERVER_NAME,
                              SQL_KEYWORDS, SQL_DRIVER_ODBC_VER})
        s.Call("SQLGetInfo text", SQLGetInfo(s.dbc, item, text, sizeof text, &length),
               {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO});
    // ODBC returns the first two of these items as 16-bit values and the conversion item as a
    // 32-bit mask, so the variable has the width of the largest.
    SQLUINTEGER number = 0;
    for (SQLUSMALLINT item : {SQL_TXN_CAPABLE, SQL_MAX_COLUMN_NAME_LEN, SQL_CONVERT_INTEGER})
        s.Call("SQLGetInfo number", SQLGetInfo(s.dbc, item, &number, sizeof number, &length));
    // SQL_API_ALL_FUNCTIONS makes the driver fill an array of 100 elements, so the array must not
    // be smaller.
    SQLUSMALLINT functions[100];
    s.Call("SQLGetFunctions", SQLGetFunctions(s.dbc, SQL_API_ALL_FUNCTIONS, functions));
}

// Server and driver records read back with SQLError, one call at a time.
void Errors(Session& s) {
    SQLHSTMT stmt;
    if (!s.Connect() || !s.AllocStmt(&stmt))
        return;
    // FAIL in the text makes the fake server refuse the prepare.
    s.Call("SQLPrepare refused", SQLPrepare(stmt, S("SELECT FAIL"), SQL_NTS), stmt, {SQL_ERROR});
    // An ODBC call discards the records its predecessor left on the statement, so from here on the
    // statement holds the record of the null pointer and no longer that of the refused prepare.
    s.Call("SQLNumResultCols without pointer", SQLNumResultCols(stmt, nullptr), stmt, {SQL_ERROR});
    SQLCHAR state[6], message[256];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    s.Error("SQLError", SQLError(s.env, s.dbc, stmt, state, &native, message, sizeof message, &length), stmt,
            {SQL_SUCCESS});
    // SQLError removes the record it returns. The first read took the only one, so this read finds
    // nothing and the buffer's size plays no part yet.
    SQLCHAR small[8];
    s.Error("SQLError short buffer", SQLError(s.env, s.dbc, stmt, state, &native, small, sizeof small, &length), stmt,
            {SQL_NO_DATA_FOUND});
    // Failing once more gives the statement a fresh record to truncate. The server's text, "no
    // such table", has 13 characters and the 8-byte buffer has room for 7, hence the warning.
    s.Call("SQLPrepare refused again", SQLPrepare(stmt, S("SELECT FAIL"), SQL_NTS), stmt, {SQL_ERROR});
    s.Error("SQLError truncated", SQLError(s.env, s.dbc, stmt, state, &native, small, sizeof small, &length), stmt,
            {SQL_SUCCESS_WITH_INFO});
}

// Allocates the handles itself instead of calling Connect, but puts them in the session's own
// fields, so the session's clean-up finds them however far the scenario gets.
void DriverConnect(Session& s) {
    if (!s.Call("SQLAllocEnv", SQLAllocEnv(&s.env)) || !s.Call("SQLAllocConnect", SQLAllocConnect(s.env, &s.dbc)))
        return;
    // The braces keep the semicolon inside the password; without them it would end the attribute
    // there.
    std::string in = "DSN=" + s.dataSource() + ";UID=scott;PWD={ti;ger};APP=reliability";
    SQLCHAR out[512];
    SQLSMALLINT length = 0;
    s.connected = s.Call("SQLDriverConnect", SQLDriverConnect(s.dbc, nullptr, S(in.c_str()), SQL_NTS, out, sizeof out,
                                                              &length, SQL_DRIVER_NOPROMPT));
    // The same connection handle is used again below, and ODBC refuses to connect one that is
    // still connected.
    if (s.connected)
        s.Disconnect();
    // The connection string needs far more than the 11 characters that fit here. Truncated output
    // is only a warning: the connection is made, so s.connected must become true, and it stays
    // open when the scenario returns.
    SQLCHAR shortOut[12];
    s.connected = s.Call("SQLDriverConnect truncated",
                         SQLDriverConnect(s.dbc, nullptr, S(in.c_str()), SQL_NTS, shortOut, sizeof shortOut, &length,
                                          SQL_DRIVER_NOPROMPT),
                         {SQL_SUCCESS_WITH_INFO});
}

void PrepareAndExecute(Session& s) {
    SQLHSTMT stmt;
    if (!s.Connect() || !s.AllocStmt(&stmt))
        return;
    // Binding stores addresses, and the values are read at each execution. These variables must
    // therefore outlive the last execution, and the bindings are reset before they go out of
    // scope.
    SQLINTEGER id = 7;
    char name[] = "seven";
    SQLLEN idLength = 0, nameLength = SQL_NTS;
    double price = 2.5;
    SQLLEN priceLength = 0;
    s.Call("SQLBindParameter 1",
           SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, 0, &idLength), stmt);
    s.Call("SQLBindParameter 2",
           SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, 0, &nameLength), stmt);
    s.Call("SQLBindParameter 3",
           SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DECIMAL, 10, 2, &price, 0, &priceLength), stmt);
    if (s.Call("SQLPrepare", SQLPrepare(stmt, S("INSERT INTO T VALUES (?, ?, ?)"), SQL_NTS), stmt)) {
        SQLSMALLINT params = 0;
        s.Call("SQLNumParams", SQLNumParams(stmt, &params), stmt);
        // The second pass executes again with the same bindings and no new prepare.
        for (int i = 0; i < 2; ++i)
            s.Call("SQLExecute", SQLExecute(stmt), stmt);
        SQLLEN rows = 0;
        s.Call("SQLRowCount", SQLRowCount(stmt, &rows), stmt);
    }
    // Runs even if the prepare failed. It has three markers like the INSERT, so the three bindings
    // still supply every parameter; with a fourth marker one would be unbound.
    s.Call("SQLExecDirect", SQLExecDirect(stmt, S("UPDATE T SET NAME = ? WHERE ID = ? OR ? > 0"), SQL_NTS), stmt);
    s.Call("SQLFreeStmt reset", SQLFreeStmt(stmt, SQL_RESET_PARAMS), stmt);
}

void FetchBound(Session& s) {
    SQLHSTMT stmt;
    if (!s.Connect() || !s.AllocStmt(&stmt))
        return;
    SQLINTEGER id = 0;
    char name[16];
    SQLLEN idLength = 0, nameLength = 0;
    // Both columns are bound before the execution, and the bindings hold for each fetch until
    // SQL_UNBIND. The 16-byte name takes 15 characters of the first row's 48; the second row's
    // "row 2" fits whole.
    s.Call("SQLBindCol 1", SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, &idLength), stmt);
    s.Call("SQLBindCol 2", SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength), stmt);
    if (!s.Call("SQLExecDirect", SQLExecDirect(stmt, S("SELECT ID, NAME FROM T"), SQL_NTS), stmt))
        return;
    // The first name is longer than the buffer: a truncation warning.
    s.Call("SQLFetch 1", SQLFetch(stmt), stmt, {SQL_SUCCESS_WITH_INFO});
    s.Call("SQLFetch 2", SQLFetch(stmt), stmt);
    // The server holds FakeServer::kRows = 2 rows, so the third fetch is the one that reports the
    // end. Changing kRows means changing the number of fetches here.
    s.Call("SQLFetch end", SQLFetch(stmt), stmt, {SQL_NO_DATA_FOUND});
    s.Call("SQLFreeStmt unbind", SQLFreeStmt(stmt, SQL_UNBIND), stmt);
    s.Call("SQLFreeStmt close", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
}

void GetDataPieces(Session& s) {
    SQLHSTMT stmt;
    if (!s.Connect() || !s.AllocStmt(&stmt))
        return;
    // Nothing is bound, so the fetch only moves to the row and the values are taken by SQLGetData.
    if (!s.Call("SQLExecDirect", SQLExecDirect(stmt, S("SELECT ID, NAME FROM T"), SQL_NTS), stmt) ||
        !s.Call("SQLFetch", SQLFetch(stmt), stmt))
        return;
    SQLINTEGER id = 0;
    SQLLEN length = 0;
    s.Call("SQLGetData id", SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, &length), stmt);
    char piece[20];
    // Counts the pieces that fill the buffer and leave more behind: each holds 19 characters and a
    // terminator, so 48 / 19 = 2 pieces warn of truncation and the last brings the remaining 10.
    // kLongValue's length must not be a multiple of 19, or the final full piece would already end
    // the value and return plain success.
    size_t pieces = strlen(FakeServer::kLongValue) / (sizeof piece - 1);
    for (size_t i = 0; i < pieces; ++i)
        s.Call("SQLGetData piece", SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), stmt,
               {SQL_SUCCESS_WITH_INFO});
    s.Call("SQLGetData last piece", SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), stmt);
    // Once a value has been read to its end, another read of the same column reports no data
    // instead of starting over.
    s.Call("SQLGetData after the end", SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), stmt,
           {SQL_NO_DATA_FOUND});
    // A new row starts its values afresh. The integer 2 is asked for as text, which makes the
    // driver convert it.
    if (s.Call("SQLFetch 2", SQLFetch(stmt), stmt))
        s.Call("SQLGetData as text", SQLGetData(stmt, 1, SQL_C_CHAR, piece, sizeof piece, &length), stmt);
}

void DataAtExecution(Session& s) {
    SQLHSTMT stmt;
    if (!s.Connect() || !s.AllocStmt(&stmt))
        return;
    // For a parameter supplied at execution the bound address is no data buffer: SQLParamData
    // hands it back as a token naming the parameter it wants.
    char token1[] = "1", token2[] = "2";
    SQLINTEGER id = 3;
    // Both values are negative markers rather than lengths. The second also announces the total:
    // SQL_LEN_DATA_AT_EXEC(8) is -108, and the 8 must match the bytes put below.
    SQLLEN atExec = SQL_DATA_AT_EXEC, atExecLength = SQL_LEN_DATA_AT_EXEC(8), idLength = 0;
    s.Call("SQLBindParameter 1",
           SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 100, 0, token1, 0, &atExec), stmt);
    // An ordinary parameter between the two deferred ones, so the sequence has to pass from
    // parameter 1 to parameter 3.
    s.Call("SQLBindParameter 2",
           SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, 0, &idLength), stmt);
    s.Call(
        "SQLBindParameter 3",
        SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 100, 0, token2, 0, &atExecLength),
        stmt);
    // Any other result means there is no open sequence to feed, so the calls below would be out of
    // order.
    if (!s.Call("SQLExecDirect", SQLExecDirect(stmt, S("INSERT INTO T VALUES (?, ?, ?)"), SQL_NTS), stmt,
                {SQL_NEED_DATA}))
        return;
    SQLPOINTER token = nullptr;
    char text[] = "first piece, second piece";
    // The first SQLParamData opens parameter 1, the second ends it and opens parameter 3, and the
    // last ends that and executes the statement. The data is put in this fixed order, without
    // looking at the token.
    s.Call("SQLParamData 1", SQLParamData(stmt, &token), stmt, {SQL_NEED_DATA});
    // The first 12 characters are "first piece,". The rest is sent with SQL_NTS, so its length
    // comes from the terminator.
    s.Call("SQLPutData 1a", SQLPutData(stmt, text, 12), stmt);
    s.Call("SQLPutData 1b", SQLPutData(stmt, text + 12, SQL_NTS), stmt);
    s.Call("SQLParamData 2", SQLParamData(stmt, &token), stmt, {SQL_NEED_DATA});
    unsigned char bytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // 5 and 3 bytes make up the 8 announced in the binding.
    s.Call("SQLPutData 2a", SQLPutData(stmt, bytes, 5), stmt);
    s.Call("SQLPutData 2b", SQLPutData(stmt, bytes + 5, 3), stmt);
    s.Call("SQLParamData last", SQLParamData(stmt, &token), stmt);
}

// The rows a block at a time: bound, read in pieces from the block, the
// row number known locally, the end, a rowset spanning two blocks, the
// close, and a cursor whose server fails after its first row.
void BlockFetch(Session& s) {
    SQLHSTMT stmt;
    if (!s.ConnectWithExtensions() || !s.AllocStmt(&stmt))
        return;
    SQLINTEGER id = 0;
    SQLLEN idLength = 0, length = 0;
    // Only column 1 is bound; column 2 is left for SQLGetData, so one row is read both ways.
    s.Call("SQLBindCol", SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, &idLength), stmt);
    if (!s.Call("SQLExecDirect", SQLExecDirect(stmt, S("SELECT ID, NAME FROM T"), SQL_NTS), stmt) ||
        !s.Call("SQLFetch", SQLFetch(stmt), stmt))
        return;
    char piece[20];
    // Takes 19 of the value's 48 characters. The rest is never asked for: the next fetch abandons
    // a value half read.
    s.Call("SQLGetData piece", SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), stmt,
           {SQL_SUCCESS_WITH_INFO});
    SQLUINTEGER number = 0;
    s.Call("SQLGetStmtOption row number", SQLGetStmtOption(stmt, SQL_ROW_NUMBER, &number), stmt);
    s.Call("SQLFetch 2", SQLFetch(stmt), stmt);
    s.Call("SQLFetch end", SQLFetch(stmt), stmt, {SQL_NO_DATA_FOUND});
    s.Call("SQLFreeStmt close", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
    if (s.Call("SQLExecDirect again", SQLExecDirect(stmt, S("SELECT ID, NAME FROM T"), SQL_NTS), stmt)) {
        SQLULEN fetched = 0;
        SQLUSMALLINT status[4];
        SQLINTEGER ids[4];
        // Asks for 4 rows where the result has 2, so the rowset can only be filled by going on
        // from the first block to the second. The arrays for row status and ids need at least 4
        // elements.
        bool rowset = s.Call("SQLSetStmtOption rowset", SQLSetStmtOption(stmt, SQL_ROWSET_SIZE, 4), stmt);
        s.Call("SQLBindCol array", SQLBindCol(stmt, 1, SQL_C_LONG, ids, 0, nullptr), stmt);
        // The row count is checked only if the option was set. When an injected failure stopped
        // that, the rowset is still one row long, and a count of 1 would be no fault.
        if (s.Call("SQLExtendedFetch", SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 1, &fetched, status), stmt) && rowset)
            s.Require("a rowset of " + std::to_string(fetched) + " rows from two blocks", fetched == FakeServer::kRows);
        s.Call("SQLFreeStmt close 2", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
        // The size returns to 1 and the binding goes before the block ends, because ids lives only
        // in this block and the next fetch would write to it.
        s.Call("SQLSetStmtOption rowset 1", SQLSetStmtOption(stmt, SQL_ROWSET_SIZE, 1), stmt);
        s.Call("SQLFreeStmt unbind", SQLFreeStmt(stmt, SQL_UNBIND), stmt);
    }
    // Nothing bound: the name the server could not send fails SQLGetData
    // of it, not the fetch.
    if (s.Call("SQLExecDirect broken", SQLExecDirect(stmt, S("SELECT ID, NAME FROM BROKEN"), SQL_NTS), stmt) &&
        s.Call("SQLFetch before the failure", SQLFetch(stmt), stmt)) {
        // Column 2 is read before column 1 on purpose: the failure belongs to one value, and the
        // row's other value must still be readable after it.
        s.Call("SQLGetData unsent", SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &length), stmt, {SQL_ERROR});
        s.Call("SQLGetData sent", SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, &length), stmt);
        // The same block carried row 1 and the cursor's failure. The row is delivered first, and
        // the error comes out only at the fetch that moves past it.
        s.Call("SQLFetch at the failure", SQLFetch(stmt), stmt, {SQL_ERROR});
        s.Call("SQLFreeStmt close broken", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
    }
}

// True when the statement's records hold the server's record of a failed set.
bool HasSetFailure(Session& s, SQLHSTMT stmt) {
    // SQL_ERROR alone does not show that the server failed a set, since an armed allocation
    // failure or a cut connection can give it too. The state S0002 is the one the fake server
    // sends for a failed set.
    for (const auto& record : vpeer::Records(s.env, SQL_NULL_HDBC, stmt))
        if (record.state == "S0002")
            return true;
    return false;
}

// A prepared INSERT of a parameter array, with or without the batch
// requests: every set done, then a middle set the server fails (the sets
// before it stay done and the counter names it), then sets too large for one
// batch request. The counter is checked whenever the outcome is known.
void ParameterArray(Session& s, bool batches) {
    SQLHSTMT stmt;
    if (!(batches ? s.ConnectWithExtensions() : s.Connect()) || !s.AllocStmt(&stmt))
        return;
    // Must not exceed FakeServer::kMaxSets (4): the server refuses a batch request with more sets,
    // and the three here fit in one.
    constexpr SQLULEN kSets = 3;
    SQLINTEGER ids[kSets] = {1, 2, 3};
    // The second set has a null id, so the array mixes null and plain values.
    SQLLEN idLengths[kSets] = {0, SQL_NULL_DATA, 0};
    char names[kSets][8] = {"one", "two", "three"};
    SQLLEN nameLengths[kSets] = {SQL_NTS, SQL_NTS, SQL_NTS};
    SQLULEN processed = 0;
    // The driver keeps the address of processed and updates it during the executions, so the
    // checks below read it without another call.
    s.Call("SQLParamOptions", SQLParamOptions(stmt, kSets, &processed), stmt);
    s.Call("SQLBindParameter 1",
           SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, ids, 0, idLengths), stmt);
    // The size of one element, 8 bytes, is the distance from one set's name to the next: set k is
    // read at names + 8 * k.
    s.Call(
        "SQLBindParameter 2",
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, names, sizeof names[0], nameLengths),
        stmt);
    if (!s.Call("SQLPrepare", SQLPrepare(stmt, S("INSERT INTO T VALUES (?, ?)"), SQL_NTS), stmt))
        return;
    if (s.Call("SQLExecute all", SQLExecute(stmt), stmt))
        s.Require("all sets done: the counter at " + std::to_string(processed), processed == kSets);
    SQLLEN rows = 0;
    s.Call("SQLRowCount", SQLRowCount(stmt, &rows), stmt);

    // Index 1 is the second set. The server does the first and fails this one, and the counter,
    // which numbers sets from 1, must then read 2. FAIL and its terminator take 5 of the element's
    // 8 bytes.
    strcpy(names[1], FakeServer::kFailMark);
    SQLRETURN rc = SQLExecute(stmt);
    if (s.Call("SQLExecute failing set", rc, stmt, {SQL_ERROR}) && HasSetFailure(s, stmt))
        s.Require("the failing set named: the counter at " + std::to_string(processed), processed == 2);

    // Values that fill most of a batch request each: the array goes in
    // more than one.
    std::string large(100000, 'x');
    std::vector<char> values(kSets * large.size());
    for (SQLULEN k = 0; k < kSets; ++k)
        memcpy(values.data() + k * large.size(), large.data(), large.size());
    // The values lie end to end, 300000 bytes with no terminator between them, so the lengths are
    // explicit; SQL_NTS would read on into the next value.
    SQLLEN largeLengths[kSets] = {SQLLEN(large.size()), SQLLEN(large.size()), SQLLEN(large.size())};
    // Replaces the binding of parameter 2 only; parameter 1 still reads the ids array.
    s.Call("SQLBindParameter large",
           SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, large.size(), 0, values.data(),
                            SQLLEN(large.size()), largeLengths),
           stmt);
    // The counter covers the whole array and not just the last request, so it must read 3 however
    // the sets were divided.
    if (s.Call("SQLExecute large", SQLExecute(stmt), stmt))
        s.Require("all large sets done: the counter at " + std::to_string(processed), processed == kSets);
    s.Call("SQLFreeStmt reset", SQLFreeStmt(stmt, SQL_RESET_PARAMS), stmt);
    // The statement stays in use after the array.
    s.Call("SQLParamOptions one", SQLParamOptions(stmt, 1, &processed), stmt);
    SQLINTEGER one = 9;
    SQLLEN oneLength = 0;
    s.Call("SQLBindParameter single",
           SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &one, 0, &oneLength), stmt);
    // The same integer is bound to a character parameter, so the driver must convert it to text.
    s.Call("SQLBindParameter single name",
           SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_VARCHAR, 8, 0, &one, 0, &oneLength), stmt);
    s.Call("SQLExecute single", SQLExecute(stmt), stmt);
    // The statement's buffers go before the arrays they point to.
    s.Call("SQLFreeStmt reset again", SQLFreeStmt(stmt, SQL_RESET_PARAMS), stmt);
}

// These two scenarios differ only in how they connect, so the same calls and the same counter
// checks cover arrays sent in batches and arrays sent set by set.
void BatchExecute(Session& s) { ParameterArray(s, true); }
void ArrayOneByOne(Session& s) { ParameterArray(s, false); }

// Executions that bring their first block: a result read whole from the
// execution's reply and closed without a request (the count asked after
// it sends the close first), then a prepared one whose later rows come by
// block request.
void FirstBlock(Session& s) {
    SQLHSTMT stmt;
    if (!s.ConnectWithExtensions() || !s.AllocStmt(&stmt))
        return;
    SQLINTEGER id = 0;
    SQLLEN count = 0;
    // ONE in the text makes the server answer with one row and the end of the cursor together, so
    // both fetches below can be served from the execution's reply.
    if (s.Call("SQLExecDirect", SQLExecDirect(stmt, S("SELECT ONE"), SQL_NTS), stmt)) {
        s.Call("SQLRowCount", SQLRowCount(stmt, &count), stmt);
        if (s.Call("SQLFetch", SQLFetch(stmt), stmt))
            s.Call("SQLGetData", SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, nullptr), stmt);
        s.Call("SQLFetch end", SQLFetch(stmt), stmt, {SQL_NO_DATA_FOUND});
        s.Call("SQLFreeStmt close", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
        s.Call("SQLRowCount after close", SQLRowCount(stmt, &count), stmt);
    }
    // The reply to a prepared execution carries no column description. It brings row 1, and row 2
    // arrives with the end of the cursor in the next block.
    if (!s.Call("SQLPrepare", SQLPrepare(stmt, S("SELECT ID, NAME FROM T"), SQL_NTS), stmt) ||
        !s.Call("SQLExecute", SQLExecute(stmt), stmt))
        return;
    // Bound after the execution, which is early enough because bindings take effect at the fetch.
    s.Call("SQLBindCol", SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, nullptr), stmt);
    s.Call("SQLFetch 1", SQLFetch(stmt), stmt);
    s.Call("SQLFetch 2", SQLFetch(stmt), stmt);
    s.Call("SQLFreeStmt close again", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
    // Needs the close above, since a statement with an open cursor cannot be executed again. This
    // result is left open for the session's clean-up.
    s.Call("SQLExecute again", SQLExecute(stmt), stmt);
}

// The catalogs, the server's facts and a parameter's type from the server.
void ServerExtensions(Session& s) {
    SQLHSTMT stmt;
    if (!s.ConnectWithExtensions() || !s.AllocStmt(&stmt))
        return;
    SQLUSMALLINT txn = 0;
    SQLSMALLINT length = 0;
    // The server's facts reply carries this value, 2, together with the identifier quote asked for
    // next, a double quote that needs 2 of the 4 bytes.
    s.Call("SQLGetInfo fact", SQLGetInfo(s.dbc, SQL_TXN_CAPABLE, &txn, sizeof txn, &length));
    char quote[4];
    s.Call("SQLGetInfo kept fact", SQLGetInfo(s.dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length));
    if (s.Call("SQLPrimaryKeys", SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS), stmt))
        ReadOneRow(s, stmt);
    s.Call("SQLForeignKeys",
           SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, S("P"), SQL_NTS, nullptr, 0, nullptr, 0, S("T"), SQL_NTS),
           stmt);
    // The foreign keys were not read, so nothing has closed their cursor yet, and the prepare
    // needs the statement free.
    s.Call("SQLFreeStmt close", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
    if (!s.Call("SQLPrepare", SQLPrepare(stmt, S("SELECT ID FROM T WHERE ID = ?"), SQL_NTS), stmt))
        return;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    // The two null pointers leave out the scale and nullability; only type and size are asked for.
    s.Call("SQLDescribeParam", SQLDescribeParam(stmt, 1, &type, &size, nullptr, nullptr), stmt);
}

// Valid only where SQLWCHAR is 16 bits wide. The pointer borrows the string's storage; a temporary
// made in the argument list lives until the full expression ends, which covers the call.
SQLWCHAR* W(const std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())); }

// The wide entry points. SQLNativeSqlW's buffer is the standard library's,
// its allocations counted with the driver's (std_allocations.h): once, and
// again for an answer longer than its first room.
void WideCalls(Session& s) {
    SQLHSTMT stmt;
    if (!s.ConnectWithExtensions() || !s.AllocStmt(&stmt))
        return;
    const std::u16string shortText = u"SELECT {fn PI()}", longText = u"SELECT LONG";
    // The long answer is 8 + 4100 + 1 = 4109 characters, or 4110 with its terminator, so 4116
    // elements take it without truncation.
    std::vector<SQLWCHAR> out(FakeServer::kLongNative + 16);
    SQLINTEGER length = 0;
    for (const std::u16string* text : {&shortText, &longText}) {
        // Only the driver's call runs inside the counting wrapper; recording the result stays
        // outside, so the test's own allocations are not mixed in.
        SQLRETURN rc = CountingStdAllocations(
            [&] { return SQLNativeSqlW(s.dbc, W(*text), SQL_NTS, out.data(), SQLINTEGER(out.size()), &length); });
        s.Call("SQLNativeSqlW", rc);
    }
    if (!s.Call("SQLPrepareW", SQLPrepareW(stmt, W(u"SELECT ID, NAME FROM T"), SQL_NTS), stmt) ||
        !s.Call("SQLExecute", SQLExecute(stmt), stmt) || !s.Call("SQLFetch", SQLFetch(stmt), stmt))
        return;
    SQLWCHAR name[64];
    SQLLEN nameLength = 0;
    // SQLGetData takes the buffer's size in bytes even for wide text, unlike SQLNativeSqlW above,
    // which takes characters. The value needs 98 of the 128 bytes.
    s.Call("SQLGetData wide", SQLGetData(stmt, 2, SQL_C_WCHAR, name, sizeof name, &nameLength), stmt);
    s.Call("SQLFreeStmt close", SQLFreeStmt(stmt, SQL_CLOSE), stmt);
    s.Call("SQLExecDirectW", SQLExecDirectW(stmt, W(u"UPDATE T SET NAME = 'x'"), SQL_NTS), stmt);
}

}  // namespace

// The list is built on the first call and shared afterwards. ScenarioName turns each name into a
// test name by replacing spaces only, so names must be unique and otherwise hold just letters,
// digits and underscores. The third field selects the TLS data source; two scenarios run both
// ways.
const std::vector<NamedScenario>& Scenarios() {
    static const std::vector<NamedScenario> all = {
        {"connect", ConnectOnly},
        {"options", Options},
        {"catalogs", Catalogs},
        {"info", Info},
        {"errors", Errors},
        {"driver connect", DriverConnect},
        {"prepare and execute", PrepareAndExecute},
        {"fetch bound", FetchBound},
        {"get data pieces", GetDataPieces},
        {"data at execution", DataAtExecution},
        {"block fetch", BlockFetch},
        {"batch execute", BatchExecute},
        {"parameter array one by one", ArrayOneByOne},
        {"server extensions", ServerExtensions},
        {"first block", FirstBlock},
        {"wide calls", WideCalls},
        {"connect over TLS", ConnectOnly, true},
        {"prepare and execute over TLS", PrepareAndExecute, true},
    };
    return all;
}

}  // namespace vrel
