// Result values into the wire forms of their column's SQL type.
#pragma once

#include <string>

#include "values/column_type.h"
#include "errors/error_record.h"
#include "values/value.h"

namespace vordad {

// Appends nothing and sets isNull for NULL; otherwise the bytes of the
// value in the form of type.sqlType. False (with the record) when the value
// cannot take that form; column counts from 1 and names the column in the
// message.
bool EncodeResultValue(const ColumnType& type, const Value& value, unsigned column, std::string& bytes, bool& isNull,
                       ServerError& error);

}  // namespace vordad
