#include "backends/postgres/pg_placeholders.h"

#include <cctype>

#include "backends/bar_names.h"
#include "backends/sql_lexemes.h"

namespace vordad {

namespace {

bool IdentifierChar(char c) { return NameChar(SqlDialect::Postgres, c); }

}  // namespace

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
        if (Lexeme l = SkipLexeme(SqlDialect::Postgres, s, i); l.end) {
            end = l.end;
            statement = !l.comment;
            operandNext = l.comment && operand;
        } else if (c == '?') {
            out.sql += '$';
            out.sql += std::to_string(++out.markers);
            out.hasStatement = true;
            operand = false;
            i = end;
            continue;
        } else if (c == '|') {
            if (operand) {
                if (size_t after = ReadBarName(s, i, out.sql)) {
                    out.hasStatement = true;
                    operand = false;
                    i = after;
                    continue;
                }
            }
            while (end < s.size() && s[end] == '|')
                ++end;  // one operator: ||, |, ||/
        } else if (IdentifierChar(c)) {
            while (end < s.size() && IdentifierChar(s[end]))
                ++end;
            operandNext = OperandFollows(s.data() + i, end - i);
        } else if (isspace(static_cast<unsigned char>(c))) {
            statement = false;
            operandNext = operand;
        } else if (c == ';') {
            statement = false;
        } else if (c == ')' || c == ']' || c == '$') {
            operandNext = false;
        }
        out.hasStatement = out.hasStatement || statement;
        out.sql.append(s, i, end - i);
        operand = operandNext;
        i = end;
    }
    return out;
}

}  // namespace vordad
