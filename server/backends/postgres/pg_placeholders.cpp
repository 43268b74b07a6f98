#include "backends/postgres/pg_placeholders.h"

#include <cctype>

#include "backends/bar_names.h"

namespace vordad {

namespace {

bool IdentifierChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return isalnum(u) || c == '_' || u >= 0x80;
}

// The end of a quoted run starting at i (on the opening quote); backslash
// escapes count only in E'...' strings. An unterminated run ends the text.
size_t SkipQuoted(const std::string& s, size_t i, char quote, bool backslashes) {
    for (++i; i < s.size(); ++i) {
        if (backslashes && s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote)
                ++i;  // doubled quote
            else
                return i + 1;
        }
    }
    return s.size();
}

size_t SkipBlockComment(const std::string& s, size_t i) {
    int depth = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "/*") == 0) {
            ++depth;
            i += 2;
        } else if (s.compare(i, 2, "*/") == 0) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return s.size();
}

// A dollar quote opening at i ("$$" or "$tag$"): its tag length with both
// dollars, or 0 when i starts none (a positional $1 or a plain '$').
size_t DollarTag(const std::string& s, size_t i) {
    size_t j = i + 1;
    if (j < s.size() && isdigit(static_cast<unsigned char>(s[j])))
        return 0;
    while (j < s.size() && IdentifierChar(s[j]))
        ++j;
    return j < s.size() && s[j] == '$' ? j - i + 1 : 0;
}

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
        if (c == '\'') {
            bool escapes = i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') && (i < 2 || !IdentifierChar(s[i - 2]));
            end = SkipQuoted(s, i, '\'', escapes);
            operandNext = false;
        } else if (c == '"') {
            end = SkipQuoted(s, i, '"', false);
            operandNext = false;
        } else if (s.compare(i, 2, "--") == 0) {
            size_t nl = s.find('\n', i);
            end = nl == std::string::npos ? s.size() : nl;
            statement = false;
            operandNext = operand;
        } else if (s.compare(i, 2, "/*") == 0) {
            end = SkipBlockComment(s, i);
            statement = false;
            operandNext = operand;
        } else if (c == '$' && (i == 0 || !IdentifierChar(s[i - 1]))) {
            if (size_t tag = DollarTag(s, i)) {
                size_t close = s.find(s.substr(i, tag), i + tag);
                end = close == std::string::npos ? s.size() : close + tag;
            }
            operandNext = false;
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
        } else if (c == ')' || c == ']') {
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
