/*
 * Holds one constant table that gives, for each message code, the class name and the element ids
 * of the request header, the request body and the reply body. Both functions at the end read that
 * table and hand out pointers into it, so nothing has to be set up before the first call and
 * nothing is to be freed. AddNullMarks, for one, comes this way to learn whether a request takes
 * the mark. A new message needs a row here and an entry with the same code and class in
 * VORDO_MESSAGE_CLASSES, from which the message classes are generated.
 */
#include "wire/message_catalogue.h"

namespace vordo {

namespace {

using E = Eid;
// The zero count is what makes this sequence empty: ids still has its nine slots, all
// value-initialised, and a slot past the count looks like any other Eid. Whoever walks a sequence
// must therefore stop at count and not look for an end mark in ids.
constexpr ElementSequence kNone{0, {}};
// Count and list are written separately and have to agree. A count too high would present
// value-initialised slots as elements, one too low would drop the last ids. The list holds nine at
// most, a limit the reply of FirstBlockExecDirectRequest reaches; a tenth id does not compile
// until ElementSequence grows. This sequence mostly serves as a header, but it is also the reply
// body of AllocStmtRequest.
constexpr ElementSequence kStatementId{1, {E::statementId}};
// Rows that use this reply also set returnsDescription. FirstBlockExecDirectRequest and
// MoreResultsRequest set the flag too, but spell out their reply because other elements follow the
// description. Keep flag and reply in step when a row changes.
constexpr ElementSequence kDescription{1, {E::resultSetDescription}};

// Must stay constexpr, since the constexpr table below calls it. VORDO_OPTION relies on it as
// well: the row for code 32 becomes {32, "MaxRowsRequest", false, kStatementId, One(E::maxRows),
// kNone}, and the omitted marksNulls takes its default, false.
constexpr ElementSequence One(Eid id) { return {1, {id}}; }

// Statement options: statementId, then the option value.
#define VORDO_OPTION(code, Class, option) \
    { code, #Class, false, kStatementId, One(E::option), kNone }

// One row a line, as laid out by hand. A catalog request's row ends in
// true: it may carry catalog-nulls' mark.
// clang-format off
constexpr MessageLayout kLayouts[] = {
    {0, "AllocStmtRequest", false, kNone, kNone, kStatementId},
    {4, "ColumnsRequest", true, kStatementId,
     {4, {E::tableQualifier, E::tableOwner, E::tableName, E::columnName}}, kDescription, true},
    {5, "ConnectRequest", false, {3, {E::dataSource, E::userName, E::password}}, kNone,
     {2, {E::versionElement, E::nativeLengthValues}}},
    {8, "DisconnectRequest", false, kNone, kNone, kNone},
    {9, "ErrorRequest", false, kStatementId, kNone,
     {5, {E::sqlstate, E::errorCode, E::errorText, E::fileName, E::lineNumber}}},
    {10, "ExecDirectRequest", true, kStatementId, {2, {E::statement, E::parameterDataSetElement}},
     kDescription},
    {11, "ExecuteRequest", false, kStatementId, One(E::parameterDataSetElement), kNone},
    {13, "FetchRequest", false, kStatementId, One(E::columnNumberVector), One(E::fetchDataSet)},
    {15, "FreeStmtRequest", false, kStatementId, One(E::freeOption), kNone},
    {16, "GetCursorNameRequest", false, kStatementId, kNone, One(E::cursorName)},
    {17, "GetDataRequest", false, kStatementId, One(E::columnNumber), One(E::fetchData)},
    {18, "RowNumberRequest", false, kStatementId, kNone, One(E::rowNumber)},
    {19, "TypeInfoRequest", true, kStatementId, One(E::sqlDataType), kDescription},
    {23, "PrepareRequest", true, kStatementId, One(E::statement), kDescription},
    {25, "RowCountRequest", false, kStatementId, kNone, One(E::numberOfRows)},
    {26, "AccessModeRequest", false, One(E::accessMode), kNone, kNone},
    {27, "AutocommitRequest", false, One(E::autocommitMode), kNone, kNone},
    VORDO_OPTION(28, ConcurrencyRequest, concurrencyOption),
    VORDO_OPTION(29, SetCursorNameRequest, cursorName),
    VORDO_OPTION(30, CursorTypeRequest, cursorTypeOption),
    VORDO_OPTION(31, MaxLengthRequest, maxLength),
    VORDO_OPTION(32, MaxRowsRequest, maxRows),
    VORDO_OPTION(33, NoscanRequest, noscanOption),
    VORDO_OPTION(35, RetrieveDataRequest, retrieveDataOption),
    VORDO_OPTION(36, RowsetSizeRequest, rowsetSize),
    {38, "TxnIsolationRequest", false, One(E::transactionIsolationLevel), kNone, kNone},
    VORDO_OPTION(39, UseBookmarksRequest, bookmarkUseOption),
    {40, "SpecialColumnsRequest", true, kStatementId,
     {6, {E::specialColumnType, E::tableQualifier, E::tableOwner, E::tableName, E::specialColumnScope,
          E::nullability}},
     kDescription, true},
    {41, "StatisticsRequest", true, kStatementId,
     {5, {E::tableQualifier, E::tableOwner, E::tableName, E::indexType, E::accuracy}}, kDescription, true},
    {42, "TablePrivilegesRequest", true, kStatementId, {3, {E::tableQualifier, E::tableOwner, E::tableName}},
     kDescription, true},
    {43, "TablesRequest", true, kStatementId,
     {4, {E::tableQualifier, E::tableOwner, E::tableName, E::tableType}}, kDescription, true},
    {44, "TransactRequest", false, One(E::transactionType), kNone, kNone},
    // Extensions: sent only to a server that named them at connect.
    {45, "BlockFetchRequest", false, kStatementId, {3, {E::columnNumberVector, E::blockRows, E::blockBytes}},
     {7, {E::fetchBlock, E::blockEnd, E::sqlstate, E::errorCode, E::errorText, E::fileName, E::lineNumber}}},
    {46, "LongPrepareRequest", true, kStatementId, One(E::longStatement), kDescription},
    {47, "LongExecDirectRequest", true, kStatementId, {2, {E::longStatement, E::parameterDataSetElement}},
     kDescription},
    {48, "BatchExecuteRequest", false, kStatementId, One(E::parameterSets),
     {7, {E::rowCounts, E::batchEnd, E::sqlstate, E::errorCode, E::errorText, E::fileName, E::lineNumber}}},
    {49, "FirstBlockExecDirectRequest", true, kStatementId,
     {4, {E::statement, E::parameterDataSetElement, E::blockRows, E::blockBytes}},
     {9, {E::resultSetDescription, E::numberOfRows, E::fetchBlock, E::blockEnd, E::sqlstate, E::errorCode,
          E::errorText, E::fileName, E::lineNumber}}},
    {50, "FirstBlockExecuteRequest", false, kStatementId, {3, {E::parameterDataSetElement, E::blockRows, E::blockBytes}},
     {8, {E::numberOfRows, E::fetchBlock, E::blockEnd, E::sqlstate, E::errorCode, E::errorText, E::fileName,
          E::lineNumber}}},
    {51, "NativeSqlRequest", false, kNone, One(E::longStatement), One(E::nativeStatement)},
    // The first and only request of a connection of its own; the key
    // travels where a password would, masked in the trace as one.
    {52, "CancelRequest", false, kStatementId, One(E::password), kNone},
    VORDO_OPTION(53, QueryTimeoutRequest, queryTimeout),
    // catalogs: a procedure's qualifier, owner and name travel in the table's elements.
    {54, "PrimaryKeysRequest", true, kStatementId, {3, {E::tableQualifier, E::tableOwner, E::tableName}},
     kDescription, true},
    {55, "ForeignKeysRequest", true, kStatementId,
     {6, {E::tableQualifier, E::tableOwner, E::tableName, E::fkTableQualifier, E::fkTableOwner, E::fkTableName}},
     kDescription, true},
    {56, "ProceduresRequest", true, kStatementId, {3, {E::tableQualifier, E::tableOwner, E::tableName}},
     kDescription, true},
    {57, "ProcedureColumnsRequest", true, kStatementId,
     {4, {E::tableQualifier, E::tableOwner, E::tableName, E::columnName}}, kDescription, true},
    {58, "ColumnPrivilegesRequest", true, kStatementId,
     {4, {E::tableQualifier, E::tableOwner, E::tableName, E::columnName}}, kDescription, true},
    // server-facts, describe-param.
    {59, "ServerFactsRequest", false, kNone, kNone, One(E::serverFacts)},
    {60, "DescribeParamRequest", false, kStatementId, One(E::columnNumber),
     {4, {E::sqlDataType, E::precision, E::scale, E::nullability}}},
    // wide-types: the type catalogue as the base request's, with the wide types.
    {61, "WideTypeInfoRequest", true, kStatementId, One(E::sqlDataType), kDescription},
    // more-results: the next result of a text of several statements; for
    // statement 0, the session's driver reads them so.
    {62, "MoreResultsRequest", true, kStatementId, kNone,
     {3, {E::resultSetDescription, E::numberOfRows, E::resultsLeft}}},
    // notices: the take; from its reply on every reply ends with notices.
    {63, "NoticesRequest", false, kNone, kNone, One(E::notices)},
};
// clang-format on

#undef VORDO_OPTION

}  // namespace

// Compares codes row by row because the codes have gaps and cannot serve as an index: code 5 sits
// in the third row, and code 1 has none. The pointer stays valid for the whole run of the program.
const MessageLayout* FindMessageLayout(uint16_t code) {
    for (const MessageLayout& layout : kLayouts)
        if (layout.code == code)
            return &layout;
    // An unused code is an ordinary outcome, so callers test for null before they read the layout,
    // as AddNullMarks does.
    return nullptr;
}

// Whatever count held before is overwritten. The code order promised to callers is simply the
// order of the rows, so a new row has to go in at its place; FindMessageLayout would work in any
// order.
const MessageLayout* MessageLayouts(size_t& count) {
    // Taken from the array itself, so an added row is counted without further change.
    count = sizeof kLayouts / sizeof kLayouts[0];
    return kLayouts;
}

}  // namespace vordo
