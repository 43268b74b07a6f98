// The parts of an engine's SQL text that vordad never rewrites: string
// literals, quoted names and comments, by each engine's own rules. Every
// scanner of a client's text (markers, bar-quoted names, escape clauses,
// the role guard) skips them through this one function, so all of them
// agree on where a literal or a comment ends.
#pragma once

#include <cstddef>
#include <string>

namespace vordad {

enum class SqlDialect { Sqlite, Postgres };

// How PostgreSQL reads a plain '...': as written (standard_conforming_strings
// on) or with backslash escapes (off).
enum class PlainStrings { Standard, Backslash };

struct Lexeme {
    size_t end = 0;        // the index after it; 0 when none opens at i
    bool comment = false;  // a comment (-- or /* */) rather than a quoted run
    bool unicode = false;  // PostgreSQL's U&'...' or U&"...", whose escapes it decodes
};

// The literal, quoted name or comment opening at s[i], if any, read left
// to right from where a token starts (a scanner takes a name whole, with
// NameChar, before it asks again):
// SQLite: '...', "...", `...` (each doubled inside), [...], --, /* */.
// PostgreSQL: '...' (backslash escapes when plain says so), E'...'
// (backslash escapes), B'...' and X'...' (no quote inside), U&'...', each
// continued by a '...' after blanks that hold a newline; "...", U&"...";
// $tag$...$tag$; a positional parameter $n; -- to the end of the line,
// nested /* */. A prefix letter counts only where no name runs into it
// (xe'...' is the name xe, then a string). An unterminated one runs to the
// end of the text.
Lexeme SkipLexeme(SqlDialect dialect, const std::string& s, size_t i, PlainStrings plain = PlainStrings::Standard);

// A character of a name or keyword, by the dialect. '$' is one in
// SQLite's names, and continues a PostgreSQL name (x$$ is one name);
// where a PostgreSQL token starts, SkipLexeme takes the '$' first, as a
// dollar quote or a parameter.
bool NameChar(SqlDialect dialect, char c);

}  // namespace vordad
