// ODBC's escape clauses in a client's SQL text, translated into the
// engine's own SQL before the engine sees the text: {d '...'}, {t '...'},
// {ts '...'}, {fn ...}, {oj ...}, {escape '...'}, {call ...}, nested in
// any order. Literals, quoted names and comments are skipped by the same
// rules as every other scanner of vordad's (backends/sql_lexemes.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "backends/sql_lexemes.h"
#include "errors/error_record.h"

namespace vordad {

struct EscapeContext {
    SqlDialect dialect = SqlDialect::Sqlite;
    std::string user;        // the session's, for SQLite's {fn USERNAME()}
    std::string dataSource;  // for SQLite's {fn DBNAME()}
};

// The most a translation may hold: twice the text, and kEscapeSlack more,
// besides what it writes of its own (the engine's words of a clause, the
// markers' numbers). The text's bytes count each time they are copied:
// spellings that name an argument more than once would otherwise make a
// short text grow with each level of nesting.
constexpr size_t kEscapeSlack = 64 * 1024;

// Asked before the translation's one buffer grows to a room of bytes;
// false, with error set, refuses the translation. The buffer becomes the
// translated text, so the room is the caller's to account for while that
// text lives.
using EscapeRoom = std::function<bool(size_t bytes, ServerError& error)>;

// Replaces every escape clause of text with the engine's form. A text with
// a clause has its parameter markers numbered (?1 in SQLite, $1 in
// PostgreSQL), so that a function whose engine form reorders or repeats
// its arguments keeps each parameter's place. False, with text as it was,
// when a clause is malformed ("37000", naming what is wrong), asks for
// what the engine lacks ("S1C00"), translates to more than the bound above
// ("S1000"), or room refuses.
bool TranslateEscapes(const EscapeContext& context, std::string& text, ServerError& error, const EscapeRoom& room = {});

}  // namespace vordad
