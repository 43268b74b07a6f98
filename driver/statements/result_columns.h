// The statement's result-column list: built from a result set description,
// one typed value per column, each linked to the binding of its number.
#pragma once

#include <cstdint>

#include <sql.h>

namespace vordo {

class BoundColumn;
class ResultSetDescriptionElement;
class Statement;
class TypedValue;

// Replaces the result columns with those of the description; SQL_SUCCESS,
// or SQL_ERROR with "S1001" when a column gets no typed value (the columns
// before it stay).
SQLRETURN BuildResultColumns(Statement& stmt, ResultSetDescriptionElement& description);

// The end of every request whose reply describes a result: a server warning
// (SQL_SUCCESS_WITH_INFO) still carries a valid description, so the columns
// are built for it as for SQL_SUCCESS, and the warning is kept. Any other
// outcome is returned as it is, the result-column list left alone.
SQLRETURN DescribeResult(Statement& stmt, SQLRETURN outcome, ResultSetDescriptionElement* description);

// Result column number (from 1), or null.
TypedValue* ResultColumn(Statement& stmt, uint32_t number);

// The binding of a column number, or null.
BoundColumn* FindBinding(Statement& stmt, uint32_t number);

}  // namespace vordo
