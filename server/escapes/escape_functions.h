// The scalar functions of {fn ...} that vordad translates, one table per
// engine, and the information masks the driver announces from them: a
// function is announced exactly when the engine's table spells it.
#pragma once

#include <cstdint>
#include <string>

#include "backends/sql_lexemes.h"

namespace vordad {

enum class FunctionGroup { String, Numeric, TimeDate, System };

struct EscapeFunction {
    const char* name;  // ODBC's, upper case
    FunctionGroup group;
    uint32_t bit;  // in the group's information mask
    uint8_t arguments;
    // The engine's spelling: $1 to $9 stand for the arguments; in SQLite's
    // $U and $D for the session's user and data source as literals.
    const char* spelling;
};

// The row of the engine's table for name (any case) with that many
// arguments, or null; arityKnown tells whether the name is there at all.
const EscapeFunction* FindEscapeFunction(SqlDialect dialect, const std::string& name, size_t arguments,
                                         bool& nameKnown);

// The spelling of CONVERT(value, type) for an ODBC type name (SQL_INTEGER
// and so on, any case), or null for a name the engine has no type for.
const char* ConvertSpelling(SqlDialect dialect, const std::string& typeName);

// The masks of SQLGetInfo's SQL_STRING_FUNCTIONS, SQL_NUMERIC_FUNCTIONS,
// SQL_TIMEDATE_FUNCTIONS, SQL_SYSTEM_FUNCTIONS and SQL_CONVERT_FUNCTIONS
// for what the engine's table translates.
struct EscapeMasks {
    uint32_t string = 0;
    uint32_t numeric = 0;
    uint32_t timeDate = 0;
    uint32_t system = 0;
    uint32_t convert = 0;
};
EscapeMasks EscapeFunctionMasks(SqlDialect dialect);

// Every row of the engine's table, for the tests and the documentation.
const EscapeFunction* EscapeFunctions(SqlDialect dialect, size_t& count);

}  // namespace vordad
