// The wide entry points of result description: SQLDescribeColW and
// SQLColAttributesW. Character columns are described by their wide types,
// which wide applications read as text in SQL_C_WCHAR.
#include "entry/entry.h"

#include "core/diagnostics.h"
#include "statements/result_description.h"
#include "statements/statement.h"
#include "wide/wide_text.h"

using namespace vordo;

namespace {

// The attributes whose answer is a string in rgbDesc and so needs converting. An attribute left
// out here would reach the application as narrow bytes.
bool IsTextAttribute(SQLUSMALLINT fDescType) {
    switch (fDescType) {
    case SQL_COLUMN_NAME:
    case SQL_COLUMN_TYPE_NAME:
    case SQL_COLUMN_TABLE_NAME:
    case SQL_COLUMN_OWNER_NAME:
    case SQL_COLUMN_QUALIFIER_NAME:
    case SQL_COLUMN_LABEL: return true;
    default: return false;
    }
}

}  // namespace

extern "C" {

SQLRETURN SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName, SQLSMALLINT cbColNameMax,
                          SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                          SQLSMALLINT* pfNullable) {
    return ApiCall<Statement>(hstmt, Entry("SQLDescribeColW"), [&](Statement& stmt) {
        NarrowOut name;
        if (!name.Ok())
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        // The name goes through the narrow buffer, while the numeric outputs are written straight
        // to the application's variables.
        SQLRETURN rc = DescribeCol(stmt, icol, name.Buffer(), name.kSize, name.Length(), pfSqlType, pcbColDef, pibScale,
                                   pfNullable);
        // pfSqlType is optional, and after an error it may hold nothing the driver wrote, so it is
        // mapped only on success.
        if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && pfSqlType)
            *pfSqlType = WideSqlType(*pfSqlType);
        return FinishWideText(stmt, rc, name, szColName, cbColNameMax, pcbColName, LengthUnit::Characters);
    });
}

// Lengths in bytes, as for every attribute that may be text or a number.
SQLRETURN SQLColAttributesW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                            SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
    return ApiCall<Statement>(hstmt, Entry("SQLColAttributesW"), [&](Statement& stmt) {
        if (!IsTextAttribute(fDescType)) {
            SQLRETURN rc = ColAttributes(stmt, icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
            // SQL_COLUMN_TYPE is mapped as in SQLDescribeColW, so that both calls name the same
            // type: SQL_VARCHAR becomes SQL_WVARCHAR in either.
            if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && pfDesc && fDescType == SQL_COLUMN_TYPE)
                *pfDesc = WideSqlType(static_cast<SQLSMALLINT>(*pfDesc));
            return rc;
        }
        NarrowOut text;
        if (!text.Ok())
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        SQLRETURN rc = ColAttributes(stmt, icol, fDescType, text.Buffer(), text.kSize, text.Length(), pfDesc);
        // cbDescMax is in bytes here, and an odd one is rounded down: 9 bytes take four units,
        // three and the NUL. The length stored in pcbDesc leaves the NUL out of nothing but the
        // room, counting two bytes for each unit of the text.
        return FinishWideText(stmt, rc, text, rgbDesc, cbDescMax, pcbDesc, LengthUnit::Bytes);
    });
}

}  // extern "C"
