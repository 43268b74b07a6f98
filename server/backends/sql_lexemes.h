// The parts of an engine's SQL text that vordad never rewrites: string
// literals, quoted names and comments, by each engine's own rules. Every
// scanner of a client's text (markers, bar-quoted names, escape clauses)
// skips them through this one function, so all of them agree on where a
// literal or a comment ends.
#pragma once

#include <cstddef>
#include <string>

namespace vordad {

enum class SqlDialect { Sqlite, Postgres };

struct Lexeme {
    size_t end = 0;        // the index after it; 0 when none opens at i
    bool comment = false;  // a comment (-- or /* */) rather than a quoted run
};

// The literal, quoted name or comment opening at s[i], if any:
// SQLite: '...', "...", `...` (each doubled inside), [...], --, /* */.
// PostgreSQL: '...', E'...' (backslash escapes), "...", $tag$...$tag$,
// --, nested /* */. An unterminated one runs to the end of the text.
Lexeme SkipLexeme(SqlDialect dialect, const std::string& s, size_t i);

// A character of a name or keyword, by the dialect ($ is one in SQLite's
// names; in PostgreSQL it opens a positional parameter or a dollar quote).
bool NameChar(SqlDialect dialect, char c);

}  // namespace vordad
