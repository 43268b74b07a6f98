// ODBC's escape clauses in a client's SQL text, translated into the
// engine's own SQL before the engine sees the text: {d '...'}, {t '...'},
// {ts '...'}, {fn ...}, {oj ...}, {escape '...'}, {call ...}, nested in
// any order. Literals, quoted names and comments are skipped by the same
// rules as every other scanner of vordad's (backends/sql_lexemes.h).
#pragma once

#include <string>

#include "backends/sql_lexemes.h"
#include "errors/error_record.h"

namespace vordad {

struct EscapeContext {
    SqlDialect dialect = SqlDialect::Sqlite;
    std::string user;        // the session's, for SQLite's {fn USERNAME()}
    std::string dataSource;  // for SQLite's {fn DBNAME()}
};

// Replaces every escape clause of text with the engine's form. A text with
// a clause has its parameter markers numbered (?1 in SQLite, $1 in
// PostgreSQL), so that a function whose engine form reorders or repeats
// its arguments keeps each parameter's place. False, with text as it was,
// when a clause is malformed ("37000", naming what is wrong) or asks for
// what the engine lacks ("S1C00").
bool TranslateEscapes(const EscapeContext& context, std::string& text, ServerError& error);

}  // namespace vordad
