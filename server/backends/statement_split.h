// A client's text as the statements an engine runs one at a time. A ';'
// ends a statement where the engine's own reading would end it: never
// inside a literal, a quoted name, a comment or a dollar quote
// (sql_lexemes.h), nor inside the bodies whose statements end with ';'
// themselves, as psql and SQLite's own scanner tell them: a SQLite
// trigger's BEGIN ... END, a PostgreSQL function's or procedure's BEGIN
// ... END (and its parentheses).
#pragma once

#include <string>
#include <vector>

#include "backends/sql_lexemes.h"

namespace vordad {

struct SplitText {
    // The statements in order, each without its ';' and the blanks around
    // it; a piece of blanks and comments alone is none.
    std::vector<std::string> statements;
    // A parameter marker stands outside the literals, names and comments:
    // '?' (SQLite's ?NNN, :name, @name and $name too; PostgreSQL's $n).
    bool markers = false;
};

SplitText SplitStatements(SqlDialect dialect, const std::string& text, PlainStrings plain = PlainStrings::Standard);

}  // namespace vordad
