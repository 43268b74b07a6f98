// Delivering a column value of the current row into an application buffer
// in the C type the application asked for.
#pragma once

#include <sql.h>

#include "types/conversion.h"

namespace vordo {

class FetchDataElement;
class Statement;
class TypedValue;

// The conversion a C type selects for a column of sqlType, SQL_C_DEFAULT
// included; false for a C type the driver does not deliver.
bool TargetOf(SQLSMALLINT cType, int32_t sqlType, ConversionTarget* target);

// Loads value into column and converts it into buffer. NULL stores
// SQL_NULL_DATA and leaves the buffer alone. The conversion's result
// becomes the return code and record ("22003", "01004", "S1001").
SQLRETURN Deliver(Statement& stmt, TypedValue& column, const FetchDataElement& value, ConversionTarget target,
                  SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* length);

// Whether SQLGetData hands out this column's values in pieces in target.
bool DeliversInPieces(const TypedValue& column, ConversionTarget target);

// The next piece of the value in stmt.pieces, from the column's loaded
// value: the length output gives the bytes remaining before this piece.
SQLRETURN DeliverPiece(Statement& stmt, TypedValue& column, SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* length);

}  // namespace vordo
