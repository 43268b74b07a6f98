// PostgreSQL's types as the ODBC SQL types of result columns, and the text
// form of PostgreSQL's values as the values the wire encoder takes.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "values/column_type.h"
#include "values/value.h"

namespace vordad {

// The built-in type numbers (pg_type.oid) this backend knows by name.
enum PgOid : Oid {
    kPgBool = 16,
    kPgBytea = 17,
    kPgChar = 18,
    kPgName = 19,
    kPgInt8 = 20,
    kPgInt2 = 21,
    kPgInt4 = 23,
    kPgText = 25,
    kPgOid = 26,
    kPgFloat4 = 700,
    kPgFloat8 = 701,
    kPgUnknown = 705,
    kPgMoney = 790,
    kPgBpChar = 1042,
    kPgVarChar = 1043,
    kPgDate = 1082,
    kPgTime = 1083,
    kPgTimestamp = 1114,
    kPgTimestampTz = 1184,
    kPgInterval = 1186,
    kPgNumeric = 1700,
    kPgUuid = 2950,
};

// The declaration in the server's own type names ("VARCHAR(30)",
// "NUMERIC(10,2)", "TIMESTAMP") that describes a column of type oid with
// type modifier typmod (-1: none) as result descriptions do.
std::string PgDeclaredType(Oid oid, int typmod);

// Fills the SQL type, length, precision and scale of a column of type oid
// with type modifier typmod (-1: none). Types without an SQL type of their
// own (json, arrays, ranges, ...) are described as long text, their text
// form; so are character types without a length.
void DescribePgType(Oid oid, int typmod, ColumnType& type);

// A value in PostgreSQL's text output form (DateStyle ISO) as a Value.
// text is terminated at length.
Value PgValue(Oid oid, const char* text, size_t length);
// The same into out, whose text buffer is reused.
void ReadPgValue(Oid oid, const char* text, size_t length, Value& out);

}  // namespace vordad
