/*
 * Rewrites a client's SQL in one pass from left to right, numbering the markers and quoting bar
 * names, while it collects the names the text might read columns from. TranslatePlaceholders cuts
 * the text into pieces and copies most of them unchanged; AddName folds, filters and stores the
 * names it meets. The operand flag carries from piece to piece whether a value may start next,
 * which decides if a bar opens a name or is an operator.
 */
#include "backends/postgres/pg_placeholders.h"

#include <cctype>

#include "backends/bar_names.h"
#include "backends/sql_lexemes.h"

namespace vordad {

namespace {

bool IdentifierChar(char c) { return NameChar(SqlDialect::Postgres, c); }

// Reserved words, which never name a table unquoted (a table that is
// named one is always written quoted).
bool Reserved(const std::string& w) {
    static const char* const kWords[] = {
        "all",       "and",    "any",       "array",   "as",     "asc",          "case",
        "cast",      "check",  "collate",   "column",  "create", "current_date", "current_timestamp",
        "default",   "desc",   "distinct",  "do",      "else",   "end",          "except",
        "false",     "fetch",  "for",       "foreign", "from",   "grant",        "group",
        "having",    "in",     "intersect", "into",    "limit",  "not",          "null",
        "offset",    "on",     "only",      "or",      "order",  "primary",      "references",
        "returning", "select", "table",     "then",    "to",     "true",         "union",
        "unique",    "user",   "using",     "when",    "where",  "window",       "with",
    };
    for (const char* k : kWords)
        if (w == k)
            return true;
    return false;
}

// PostgreSQL folds unquoted names to lower case (ASCII only in UTF-8) and
// cuts every name to 63 bytes.
constexpr size_t kNameBytes = 63;
// Names past the 64th distinct one are dropped without notice; readsTables is still set by later
// words.
constexpr size_t kMostNames = 64;

void AddName(PlaceholderText& out, std::string name, bool quoted) {
    if (!quoted) {
        for (char& ch : name)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        // Tested before the reserved words are turned away, since these three are reserved
        // themselves. A quoted "from" is a plain name and does not count.
        if (name == "from" || name == "table" || name == "returning")
            out.readsTables = true;
        // The digit test keeps out numbers, which are scanned as words too: 42 is no name.
        if (Reserved(name) || isdigit(static_cast<unsigned char>(name[0])))
            return;
    }
    if (name.empty())
        return;
    if (name.size() > kNameBytes)
        name.resize(kNameBytes);
    // Compared after folding and cutting, so Orders and orders give one entry, while a quoted
    // "Orders" gives another.
    for (const std::string& n : out.names)
        if (n == name)
            return;
    if (out.names.size() < kMostNames)
        out.names.push_back(std::move(name));
}

// The text of a quoted name between i (the opening quote) and end.
std::string Unquoted(const std::string& s, size_t i, size_t end) {
    // The closing quote is left out when there is one. The length test keeps a lone opening quote
    // from being taken for its own closing one. For "a""b" the loop gives a"b.
    size_t last = end > i + 1 && s[end - 1] == '"' ? end - 1 : end;
    std::string name;
    for (size_t k = i + 1; k < last; ++k) {
        name += s[k];
        if (s[k] == '"')
            ++k;  // a doubled quote
    }
    return name;
}

}  // namespace

// Each turn consumes s from i up to end and sets operand for the next. For a = ? AND b = ? the
// result is a = $1 AND b = $2, with markers at 2.
PlaceholderText TranslatePlaceholders(const std::string& s) {
    PlaceholderText out;
    out.sql.reserve(s.size() + 8);
    bool operand = true;  // whether an operand may start here (for bar names)
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        size_t end = i + 1;
        bool statement = true;
        bool operandNext = true;
        // Literals, quoted names and comments are copied whole, so a '?' inside them stays. A
        // comment leaves operand as it was; after a literal or a quoted name a bar is an operator.
        if (Lexeme l = SkipLexeme(SqlDialect::Postgres, s, i); l.end) {
            end = l.end;
            statement = !l.comment;
            operandNext = l.comment && operand;
            // A quoted name may be a table's, for the origins of the columns.
            if (c == '"')
                AddName(out, Unquoted(s, i, end), true);
        } else if (c == '?') {
            out.sql += '$';
            out.sql += std::to_string(++out.markers);
            out.hasStatement = true;
            operand = false;
            i = end;
            continue;
        } else if (c == '|') {
            if (operand) {
                // Remembers where the quoted form begins in out.sql, so that the name can be read
                // back from there.
                size_t quoted = out.sql.size();
                if (size_t after = ReadBarName(s, i, out.sql)) {
                    AddName(out, Unquoted(out.sql, quoted, out.sql.size()), true);
                    out.hasStatement = true;
                    operand = false;
                    i = after;
                    continue;
                }
            }
            // Taken bar by bar, the second bar of || would stand where an operand may start and be
            // tried as a bar name. In a || |b| the first two are the operator and |b| is the name.
            while (end < s.size() && s[end] == '|')
                ++end;  // one operator: ||, |, ||/
        } else if (IdentifierChar(c)) {
            while (end < s.size() && IdentifierChar(s[end]))
                ++end;
            AddName(out, s.substr(i, end - i), false);
            operandNext = OperandFollows(s.data() + i, end - i);
        } else if (isspace(static_cast<unsigned char>(c))) {
            statement = false;
            operandNext = operand;
        } else if (c == ';') {
            statement = false;
        } else if (c == ')' || c == ']' || c == '$') {
            // A closing bracket ends a value, so in (a)|(b) the bar is an operator.
            operandNext = false;
        }
        // Once true it stays true; a text such as "; -- x" leaves it false.
        out.hasStatement = out.hasStatement || statement;
        out.sql.append(s, i, end - i);
        operand = operandNext;
        i = end;
    }
    return out;
}

}  // namespace vordad
