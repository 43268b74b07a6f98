// Preparing and executing SQL text: the prepare, execute and direct
// execution requests with the statement's parameter values.
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace vordo {

class BoundParameter;
class Connection;
class Statement;

SQLRETURN Prepare(Statement& stmt, const SQLCHAR* text, SQLINTEGER length);
SQLRETURN Execute(Statement& stmt);
SQLRETURN ExecDirect(Statement& stmt, const SQLCHAR* text, SQLINTEGER length);
SQLRETURN NumParams(Statement& stmt, SQLSMALLINT* pcpar);
// The number of parameter sets the next executions send, one request each,
// and where the number of the set being executed is kept.
SQLRETURN ParamOptions(Statement& stmt, SQLULEN crow, SQLULEN* pirow);

// Whether any set of the array of parameter sets asks for a value at
// execution.
bool AnySetAtExecution(const Statement& stmt);

// Appends the values of the parameters from first on (in ascending number)
// to the pending parameter set of the in-flight request. SQL_SUCCESS when
// every value is appended; SQL_NEED_DATA at a parameter supplied at
// execution, which becomes currentParameter (state DAE_REQUESTED);
// SQL_ERROR with a record otherwise.
SQLRETURN AppendParameters(Statement& stmt, BoundParameter* first);

// Appends p's value as it stands after conversion.
SQLRETURN AppendConverted(Statement& stmt, BoundParameter& p);

// Sends the in-flight request, builds the result columns when its reply
// describes a result, and closes the execution whatever the outcome.
SQLRETURN SendExecution(Statement& stmt);

}  // namespace vordo
