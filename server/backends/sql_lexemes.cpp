#include "backends/sql_lexemes.h"

#include <cctype>

namespace vordad {

namespace {

// The end of a run quoted with close from i (on the opening quote): a
// doubled close stays inside when doubles; a backslash escapes the next
// character when backslashes.
size_t SkipQuoted(const std::string& s, size_t i, char close, bool doubles, bool backslashes) {
    for (++i; i < s.size(); ++i) {
        if (backslashes && s[i] == '\\') {
            ++i;
        } else if (s[i] == close) {
            if (doubles && i + 1 < s.size() && s[i + 1] == close)
                ++i;
            else
                return i + 1;
        }
    }
    return s.size();
}

size_t SkipBlockComment(const std::string& s, size_t i, bool nested) {
    if (!nested) {
        size_t close = s.find("*/", i + 2);
        return close == std::string::npos ? s.size() : close + 2;
    }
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
    while (j < s.size() && NameChar(SqlDialect::Postgres, s[j]))
        ++j;
    return j < s.size() && s[j] == '$' ? j - i + 1 : 0;
}

}  // namespace

bool NameChar(SqlDialect dialect, char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return isalnum(u) || c == '_' || u >= 0x80 || (c == '$' && dialect == SqlDialect::Sqlite);
}

Lexeme SkipLexeme(SqlDialect dialect, const std::string& s, size_t i) {
    Lexeme l;
    char c = s[i];
    bool pg = dialect == SqlDialect::Postgres;
    if (s.compare(i, 2, "--") == 0) {
        size_t nl = s.find('\n', i);
        l.end = nl == std::string::npos ? s.size() : nl;
        l.comment = true;
    } else if (s.compare(i, 2, "/*") == 0) {
        l.end = SkipBlockComment(s, i, pg);
        l.comment = true;
    } else if (c == '\'') {
        bool escapes = pg && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') && (i < 2 || !NameChar(dialect, s[i - 2]));
        l.end = SkipQuoted(s, i, '\'', true, escapes);
    } else if (c == '"') {
        l.end = SkipQuoted(s, i, '"', true, false);
    } else if (!pg && c == '`') {
        l.end = SkipQuoted(s, i, '`', true, false);
    } else if (!pg && c == '[') {
        l.end = SkipQuoted(s, i, ']', false, false);
    } else if (pg && c == '$' && (i == 0 || !NameChar(dialect, s[i - 1]))) {
        if (size_t tag = DollarTag(s, i)) {
            size_t close = s.find(s.substr(i, tag), i + tag);
            l.end = close == std::string::npos ? s.size() : close + tag;
        }
    }
    return l;
}

}  // namespace vordad
