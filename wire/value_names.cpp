// Value names of the enumerated elements, for the trace only.
#include "wire/elements.h"
#include "wire/reply_code.h"

namespace vordo {

namespace {

// The value is signed because the SQL data types below run from -7 up.
struct ValueName {
    int32_t value;
    const char* name;
};

// clang-format off
struct ValueTable {
    // Ties an element to its names; the count is kept because the pointer no longer tells the
    // array's size.
    Eid id;
    const ValueName* names;
    int count;
};

constexpr ValueName kAccessMode[] = {{0, "MODE_READ_WRITE"}, {1, "MODE_READ_ONLY"}};
constexpr ValueName kAutocommitMode[] = {{0, "AUTOCOMMIT_OFF"}, {1, "AUTOCOMMIT_ON"}};
constexpr ValueName kAccuracy[] = {{0, "QUICK"}, {1, "ENSURE"}};
constexpr ValueName kBookmarkUse[] = {{0, "UB_OFF"}, {1, "UB_ON"}};
// The values are separate bits with gaps between them, so a name is found by comparing values, not
// by indexing the array.
constexpr ValueName kConcurrency[] = {{1, "READ_ONLY"}, {2, "LOCK"}, {4, "ROWVER"}, {8, "VALUES"}};
constexpr ValueName kCursorType[] = {{0, "CURSOR_FORWARD_ONLY"}, {1, "CURSOR_KEYSET_DRIVEN"},
                                     {2, "CURSOR_DYNAMIC"}, {3, "CURSOR_STATIC"}};
constexpr ValueName kFreeOption[] = {{0, "CLOSE"}, {1, "DROP"}, {2, "UNBIND"}, {3, "RESET_PARAMS"}};
constexpr ValueName kIndexType[] = {{0, "UNIQUE"}, {1, "ALL"}};
constexpr ValueName kNoscan[] = {{0, "NOSCAN_OFF"}, {1, "NOSCAN_ON"}};
constexpr ValueName kNullability[] = {{0, "NO_NULLS"}, {1, "YES_NULLS"}, {2, "NULLABLE_UNKNOWN"}};
constexpr ValueName kRetrieveData[] = {{0, "RD_OFF"}, {1, "RD_ON"}};
// Built from the reply code constants, so these names follow the codes if their numbers change.
constexpr ValueName kReturnCode[] = {{kReplyInvalidHandle, "INVALID_HANDLE"},
                                     {kReplyError, "RC_ERROR"},
                                     {kReplySuccess, "SUCCESS"},
                                     {kReplySuccessWithInfo, "SUCCESS_WITH_INFO"},
                                     {kReplyStillExecuting, "STILL_EXECUTING"},
                                     {kReplyNeedData, "NEED_DATA"},
                                     {kReplyNoData, "NO_DATA_FOUND"}};
constexpr ValueName kSpecialColumnScope[] = {{0, "CURROW"}, {1, "TRANSACTION"}, {2, "SESSION"}};
constexpr ValueName kSpecialColumnType[] = {{1, "BEST_ROWID"}, {2, "SCT_ROWVER"}};
// Zero stands among the types here as ALL_TYPES, so it gets a name like the others and is not
// treated as a missing value.
constexpr ValueName kSqlDataType[] = {
    {-7, "BIT"},     {-6, "TINYINT"}, {-5, "BIGINT"},  {-4, "LONGVARBINARY"}, {-3, "VARBINARY"},
    {-2, "BINARY"},  {-1, "LONGVARCHAR"}, {0, "ALL_TYPES"}, {1, "CHAR"},     {2, "NUMERIC"},
    {3, "DECIMAL"},  {4, "INTEGER"},  {5, "SMALLINT"}, {6, "FLOAT"},          {7, "REAL"},
    {8, "DOUBLE"},   {9, "DATE"},     {10, "TIME"},    {11, "TIMESTAMP"},     {12, "VARCHAR"}};
// Single bits again, here up to 16; a combination of them has no row and so no name.
constexpr ValueName kIsolation[] = {{1, "TXN_READ_UNCOMMITTED"}, {2, "TXN_READ_COMMITTED"},
                                    {4, "TXN_REPEATABLE_READ"}, {8, "TXN_SERIALIZABLE"},
                                    {16, "TXN_VERSIONING"}};
constexpr ValueName kTransactionType[] = {{0, "COMMIT"}, {1, "ROLLBACK"}};

// Takes the count from the array itself, so a row added to a names array needs no other change;
// kCursorType, with four rows, gives 4. The names argument must be a true array, since sizeof on a
// pointer would give a wrong count.
#define VORDO_TABLE(id, names) {Eid::id, names, static_cast<int>(sizeof(names) / sizeof((names)[0]))}
// Each element has one row. An enumerated element without a row here still traces, but each of its
// values comes out as the unknown name.
constexpr ValueTable kTables[] = {
    VORDO_TABLE(accessMode, kAccessMode),
    VORDO_TABLE(autocommitMode, kAutocommitMode),
    VORDO_TABLE(accuracy, kAccuracy),
    VORDO_TABLE(bookmarkUseOption, kBookmarkUse),
    VORDO_TABLE(concurrencyOption, kConcurrency),
    VORDO_TABLE(cursorTypeOption, kCursorType),
    VORDO_TABLE(freeOption, kFreeOption),
    VORDO_TABLE(indexType, kIndexType),
    VORDO_TABLE(noscanOption, kNoscan),
    VORDO_TABLE(nullability, kNullability),
    VORDO_TABLE(retrieveDataOption, kRetrieveData),
    VORDO_TABLE(returnCode, kReturnCode),
    VORDO_TABLE(specialColumnScope, kSpecialColumnScope),
    VORDO_TABLE(specialColumnType, kSpecialColumnType),
    VORDO_TABLE(sqlDataType, kSqlDataType),
    VORDO_TABLE(transactionIsolationLevel, kIsolation),
    VORDO_TABLE(transactionType, kTransactionType),
};
// clang-format on
#undef VORDO_TABLE

}  // namespace

// Finds the element's table, then the row whose value matches exactly. For concurrencyOption, 4
// gives ROWVER, while 3 gives the unknown name, since it is not split into bits 1 and 2. The
// result is a string literal: it lives as long as the program and must not be freed.
const char* EnumeratedValueName(Eid id, int32_t value) {
    for (const ValueTable& table : kTables) {
        if (table.id != id)
            continue;
        // A value missing from the matching table ends this loop without a return; no later row
        // has the same id, so the search runs out and reaches the fallback.
        for (int i = 0; i < table.count; ++i)
            if (table.names[i].value == value)
                return table.names[i].name;
    }
    // Covers both an element without a table and a value without a name, so the result is never
    // null.
    return "<unknown>";
}

}  // namespace vordo
