/*
 * Answers questions about the current result from the statement's result columns, which
 * BuildResultColumns must have filled: the two calls about a single column treat an empty list as
 * no result set. They find their column through ResultColumn. ColAttributes has Describe fill an
 * Attribute as a number or a text, then stores it in the matching output. SQL type codes pass
 * through ApplicationDateTimeType on the way out, and text leaves through StoreText.
 */
#include "statements/result_description.h"

#include <sqlext.h>

#include "core/diagnostics.h"
#include "base/string.h"
#include "base/trace.h"
#include "statements/date_time_types.h"
#include "statements/result_columns.h"
#include "statements/statement.h"
#include "statements/text_output.h"
#include "statements/value_delivery.h"
#include "types/type_names.h"
#include "types/typed_value.h"

namespace vordo {

namespace {

// Types without a sign: text, bytes, BIT and the date and time types.
bool IsUnsigned(int32_t sqlType) {
    switch (sqlType) {
    case SQL_BIT:
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP: return true;
    default: return false;
    }
}

// Bytes of the column's value in its default C type, without a NUL: what
// ODBC 3 applications size their buffers by (PHP asks it of every column).
SQLLEN OctetLength(const TypedValue& column) {
    const ColumnDescription& d = column.description;
    // Text and binary columns have no fixed C size, so the described length is the answer: a
    // VARCHAR described with length 40 gives 40.
    if (IsCharacterType(d.sqlType) || IsBinaryType(d.sqlType))
        return d.length;
    ConversionTarget target = kToChar;
    TargetOf(SQL_C_DEFAULT, d.sqlType, &target);
    // A size of 0 marks a target without a fixed size; the value is then measured by the typed
    // value's own display size, not by DisplaySizeOf.
    unsigned size = TargetSize(target);
    return size ? SQLLEN(size) : SQLLEN(column.DisplaySize());
}

// The typed value's display size; a TIMESTAMP with a fraction scale also
// counts the point and its digits (at most the nine of nanoseconds), so
// that applications sizing columns by it do not cut the fraction.
SQLLEN DisplaySizeOf(const TypedValue& column) {
    const ColumnDescription& d = column.description;
    // The 20 is the 19 characters of yyyy-mm-dd hh:mm:ss plus the point. Scale 6 gives 26, and
    // scale 12 is held to nine digits and gives 29. Scale 0 has no point and takes the typed
    // value's size below.
    if (d.sqlType == SQL_TIMESTAMP && d.scale > 0)
        return 20 + (d.scale < 9 ? d.scale : 9);
    return SQLLEN(column.DisplaySize());
}

// An attribute as a number or as a text.
struct Attribute {
    // Selects which of the two members below is valid, and so which outputs ColAttributes stores:
    // pfDesc for a number, rgbDesc and pcbDesc for a text.
    bool isText = false;
    SQLLEN number = 0;
    const char* text = "";
};

// Fills the attribute for one descriptor type and returns false, leaving it unchanged, for a type
// not listed. Text is borrowed from the column, so it must be used before the result columns are
// replaced. SQL_COLUMN_COUNT is not handled here because it belongs to the whole result;
// ColAttributes answers it itself.
bool Describe(const TypedValue& column, SQLUSMALLINT fDescType, Attribute& a) {
    const ColumnDescription& d = column.description;
    switch (fDescType) {
    case SQL_COLUMN_NAME:
        a.isText = true;
        a.text = d.name.Text();
        return true;
    // This is the driver's own code; ColAttributes maps it for the application, since Describe has
    // no statement to map it with.
    case SQL_COLUMN_TYPE: a.number = d.sqlType; return true;
    // Taken from the typed value, whereas OctetLength reads the length in the description.
    case SQL_COLUMN_LENGTH: a.number = column.length; return true;
    case SQL_COLUMN_PRECISION: a.number = d.EffectivePrecision(); return true;
    case SQL_COLUMN_SCALE: a.number = d.scale; return true;
    case SQL_COLUMN_DISPLAY_SIZE: a.number = DisplaySizeOf(column); return true;
    case SQL_COLUMN_NULLABLE: a.number = d.nullability; return true;
    case SQL_COLUMN_UNSIGNED: a.number = IsUnsigned(d.sqlType) ? SQL_TRUE : SQL_FALSE; return true;
    case SQL_COLUMN_MONEY: a.number = SQL_FALSE; return true;
    case SQL_COLUMN_UPDATABLE: a.number = d.updatable ? SQL_ATTR_WRITE : SQL_ATTR_READONLY; return true;
    case SQL_COLUMN_AUTO_INCREMENT: a.number = SQL_FALSE; return true;
    case SQL_COLUMN_CASE_SENSITIVE: a.number = IsCharacterType(d.sqlType) ? SQL_TRUE : SQL_FALSE; return true;
    case SQL_COLUMN_SEARCHABLE: a.number = SQL_SEARCHABLE; return true;
    case SQL_COLUMN_TYPE_NAME: {
        const char* name = TypeName(d.sqlType);
        a.isText = true;
        // A type without a name becomes an empty text, so the pointer handed on to SetString is
        // not null.
        a.text = name ? name : "";
        return true;
    }
    case SQL_COLUMN_TABLE_NAME:
        a.isText = true;
        a.text = d.table.Text();
        return true;
    case SQL_COLUMN_OWNER_NAME:
        a.isText = true;
        a.text = d.owner.Text();
        return true;
    case SQL_COLUMN_QUALIFIER_NAME: a.isText = true; return true;
    // Unlabelled columns are labelled by their names; applications print
    // the label as the column header.
    case SQL_COLUMN_LABEL:
        a.isText = true;
        a.text = d.name.Text();
        return true;
    case SQL_DESC_OCTET_LENGTH: a.number = OctetLength(column); return true;
    default: return false;
    }
}

}  // namespace

// Having no result set is not an error here: the count is then 0. The narrowing to 16 bits loses
// nothing, because BuildResultColumns refuses a description of more than 32767 columns.
SQLRETURN NumResultCols(Statement& stmt, SQLSMALLINT* pccol) {
    if (!pccol)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kNullPccol);
    *pccol = static_cast<SQLSMALLINT>(stmt.resultColumns.Count());
    return SQL_SUCCESS;
}

SQLRETURN DescribeCol(Statement& stmt, SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                      SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                      SQLSMALLINT* pfNullable) {
    // Tested first so that a missing result set gets its own diagnostic; otherwise ResultColumn
    // would find nothing and the number would be reported as out of range.
    if (stmt.resultColumns.Count() == 0)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kNoResultSet);
    TypedValue* column = ResultColumn(stmt, icol);
    if (!column)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kColumnOutOfRange);
    String name;
    if (!name.SetString(column->description.name))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    const ColumnDescription& d = column->description;
    uint32_t precision = d.EffectivePrecision();
    // Traced ahead of the null checks, so the trace shows the whole description even when the
    // application asks for only part of it.
    TraceLine('A', 2, " name = %s", name.Text());
    TraceLine('A', 2, " type = %d", d.sqlType);
    TraceLine('A', 2, " precision = %lu", static_cast<unsigned long>(precision));
    TraceLine('A', 2, " scale = %d", d.scale);
    TraceLine('A', 2, " nullable = %d", d.nullability);
    if (pfSqlType)
        *pfSqlType = ApplicationDateTimeType(stmt, static_cast<SQLSMALLINT>(d.sqlType));
    if (pcbColDef)
        *pcbColDef = precision;
    if (pibScale)
        *pibScale = d.scale;
    if (pfNullable)
        *pfNullable = static_cast<SQLSMALLINT>(d.nullability);
    // The name goes last: whatever StoreText returns for it, the type, size, scale and nullability
    // are already stored.
    return StoreText(stmt, name.Text(), name.Length(), szColName, cbColNameMax, pcbColName, SQL_SUCCESS);
}

SQLRETURN ColAttributes(Statement& stmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                        SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
    if (stmt.resultColumns.Count() == 0)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kNoResultSet);
    if (icol == 0)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kBookmarks);
    Attribute a;
    // The count needs no column, so the number is not looked up: with three columns, asking with
    // icol 9 still gives 3.
    if (fDescType == SQL_COLUMN_COUNT) {
        a.number = stmt.resultColumns.Count();
    } else {
        TypedValue* column = ResultColumn(stmt, icol);
        if (!column)
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kColumnOutOfRange);
        if (!Describe(*column, fDescType, a))
            return SQL_SUCCESS;
    }
    if (!a.isText) {
        // Mapped as in DescribeCol, so both calls report the same type for a column. Other numbers
        // must not pass through here, as a length could equal a type code.
        if (fDescType == SQL_COLUMN_TYPE)
            a.number = ApplicationDateTimeType(stmt, static_cast<SQLSMALLINT>(a.number));
        if (pfDesc)
            *pfDesc = a.number;
        return SQL_SUCCESS;
    }
    String text;
    if (!text.SetString(a.text, SQL_NTS))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    return StoreText(stmt, text.Text(), text.Length(), rgbDesc, cbDescMax, pcbDesc, SQL_SUCCESS);
}

}  // namespace vordo
