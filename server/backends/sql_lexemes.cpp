#include "backends/sql_lexemes.h"

#include <cctype>

namespace vordad {

namespace {

constexpr size_t kNone = std::string::npos;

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
        return close == kNone ? s.size() : close + 2;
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

// The end of a -- comment from i: SQLite's runs to a line feed,
// PostgreSQL's to a line feed or a carriage return.
size_t LineCommentEnd(const std::string& s, size_t i, bool pg) {
    size_t nl = s.find_first_of(pg ? "\n\r" : "\n", i);
    return nl == kNone ? s.size() : nl;
}

bool StartsToken(const std::string& s, size_t at) { return at == 0 || !NameChar(SqlDialect::Postgres, s[at - 1]); }

// What a PostgreSQL literal or quoted name opening with the quote at q is,
// by the prefix a token starts with just before it.
enum class PgQuote { Plain, Escapes, Bits, Unicode };

PgQuote PrefixOf(const std::string& s, size_t q) {
    if (q >= 1 && StartsToken(s, q - 1)) {
        switch (s[q - 1]) {
        case 'e':
        case 'E': return PgQuote::Escapes;
        case 'b':
        case 'B':
        case 'x':
        case 'X': return PgQuote::Bits;
        default: break;
        }
    }
    if (q >= 2 && s[q - 1] == '&' && (s[q - 2] == 'u' || s[q - 2] == 'U') && StartsToken(s, q - 2))
        return PgQuote::Unicode;
    return PgQuote::Plain;
}

// After a string's closing quote at i: the quote that continues it, when
// only blanks and -- comments holding a newline come between, or kNone.
size_t Continuation(const std::string& s, size_t i) {
    bool newline = false;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n' || c == '\r') {
            newline = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
        } else if (s.compare(i, 2, "--") == 0) {
            i = LineCommentEnd(s, i, true);
        } else {
            break;
        }
    }
    return newline && i < s.size() && s[i] == '\'' ? i : kNone;
}

// A PostgreSQL '...' from its opening quote at q, with its continuations,
// which keep its kind: quotes doubled inside unless bits, a backslash
// escaping the next character when backslashes.
size_t SkipPgString(const std::string& s, size_t q, bool bits, bool backslashes) {
    for (;;) {
        size_t end = SkipQuoted(s, q, '\'', !bits, backslashes);
        size_t next = Continuation(s, end);
        if (next == kNone)
            return end;
        q = next;
    }
}

Lexeme SkipPgQuote(const std::string& s, size_t q, PlainStrings plain) {
    Lexeme l;
    PgQuote kind = PrefixOf(s, q);
    l.unicode = kind == PgQuote::Unicode;
    if (s[q] == '"') {
        l.end = SkipQuoted(s, q, '"', true, false);
    } else {
        bool backslashes = kind == PgQuote::Escapes || (kind == PgQuote::Plain && plain == PlainStrings::Backslash);
        l.end = SkipPgString(s, q, kind == PgQuote::Bits, backslashes);
    }
    return l;
}

// A dollar quote opening at i ("$$" or "$tag$"): its tag length with both
// dollars, or 0 when i starts none. A tag is a name without '$'.
size_t DollarTag(const std::string& s, size_t i) {
    auto tagChar = [&](size_t j, bool first) {
        unsigned char u = static_cast<unsigned char>(s[j]);
        return isalpha(u) || u == '_' || u >= 0x80 || (!first && isdigit(u));
    };
    size_t j = i + 1;
    if (j < s.size() && tagChar(j, true))
        for (++j; j < s.size() && tagChar(j, false);)
            ++j;
    return j < s.size() && s[j] == '$' ? j - i + 1 : 0;
}

Lexeme SkipPgLexeme(const std::string& s, size_t i, PlainStrings plain) {
    Lexeme l;
    char c = s[i];
    if (c == '\'' || c == '"')
        return SkipPgQuote(s, i, plain);
    if (!StartsToken(s, i))
        return l;  // inside a name: x$$ and xe'' open nothing at the $ or the e
    if (isalpha(static_cast<unsigned char>(c))) {
        size_t q = i + 1 < s.size() && s[i + 1] == '&' ? i + 2 : i + 1;
        if (q < s.size() && (s[q] == '\'' || s[q] == '"')) {
            PgQuote kind = PrefixOf(s, q);
            if (kind == PgQuote::Unicode || (kind != PgQuote::Plain && s[q] == '\''))
                return SkipPgQuote(s, q, plain);
        }
    } else if (c == '$') {
        size_t j = i + 1;
        while (j < s.size() && isdigit(static_cast<unsigned char>(s[j])))
            ++j;
        if (j > i + 1) {
            l.end = j;  // a positional parameter
        } else if (size_t tag = DollarTag(s, i)) {
            size_t close = s.find(s.substr(i, tag), i + tag);
            l.end = close == kNone ? s.size() : close + tag;
        }
    }
    return l;
}

}  // namespace

bool NameChar(SqlDialect, char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return isalnum(u) || c == '_' || u >= 0x80 || c == '$';
}

Lexeme SkipLexeme(SqlDialect dialect, const std::string& s, size_t i, PlainStrings plain) {
    Lexeme l;
    char c = s[i];
    bool pg = dialect == SqlDialect::Postgres;
    if (s.compare(i, 2, "--") == 0) {
        l.end = LineCommentEnd(s, i, pg);
        l.comment = true;
    } else if (s.compare(i, 2, "/*") == 0) {
        l.end = SkipBlockComment(s, i, pg);
        l.comment = true;
    } else if (pg) {
        l = SkipPgLexeme(s, i, plain);
    } else if (c == '\'' || c == '"' || c == '`') {
        l.end = SkipQuoted(s, i, c, true, false);
    } else if (c == '[') {
        l.end = SkipQuoted(s, i, ']', false, false);
    }
    return l;
}

}  // namespace vordad
