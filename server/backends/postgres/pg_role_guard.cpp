#include "backends/postgres/pg_role_guard.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace vordad {

namespace {

constexpr SqlDialect kPg = SqlDialect::Postgres;

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// A quoted name's content from its opening quote at q, doubled quotes
// made one.
std::string Unquoted(const std::string& s, size_t q, size_t end) {
    std::string name;
    for (size_t k = q + 1; k < end; ++k) {
        if (s[k] == '"' && (k + 1 >= end || s[k + 1] != '"'))
            break;
        if (s[k] == '"')
            ++k;
        name += s[k];
    }
    return name;
}

// Blanks and comments from i.
size_t SkipBlanks(const std::string& s, size_t i) {
    while (i < s.size()) {
        if (isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        Lexeme l = SkipLexeme(kPg, s, i);
        if (!l.comment)
            break;
        i = l.end;
    }
    return i;
}

// The escape character of the U& lexeme that ends at i: the one a
// UESCAPE 'c' after it names, a backslash without one. False for a
// UESCAPE whose character PostgreSQL refuses, or that comes in another
// form than one plain 'c' (which PostgreSQL may take, but not as read
// here).
bool EscapeAfter(const std::string& s, size_t i, PlainStrings plain, char& escape) {
    escape = '\\';
    size_t word = SkipBlanks(s, i), end = word;
    while (end < s.size() && NameChar(kPg, s[end]))
        ++end;
    if (Lower(s.substr(word, end - word)) != "uescape")
        return true;
    size_t q = SkipBlanks(s, end);
    if (q >= s.size() || s[q] != '\'' || SkipLexeme(kPg, s, q, plain).end != q + 3)
        return false;
    unsigned char c = static_cast<unsigned char>(s[q + 1]);
    if (c == '\'' || (c == '\\' && plain == PlainStrings::Backslash))
        return false;
    if (isxdigit(c) || isspace(c) || c == '+' || c == '"')
        return false;
    escape = static_cast<char>(c);
    return true;
}

bool HexDigits(const std::string& s, size_t at, size_t n, uint32_t& value) {
    if (at + n > s.size())
        return false;
    value = 0;
    for (size_t k = at; k < at + n; ++k) {
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (!isxdigit(c))
            return false;
        value = value * 16 + static_cast<uint32_t>(isdigit(c) ? c - '0' : tolower(c) - 'a' + 10);
    }
    return true;
}

void AppendUtf8(uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A U& name's content with its escapes decoded as PostgreSQL decodes them:
// escape escape, escape and 4 hex digits, escape + and 6, UTF-16
// surrogates in pairs. False where PostgreSQL refuses the name.
bool DecodeUnicode(const std::string& in, char escape, std::string& out) {
    uint32_t high = 0;  // the first of a surrogate pair, waiting for the second
    size_t k = 0;
    while (k < in.size()) {
        if (in[k] != escape || (k + 1 < in.size() && in[k + 1] == escape)) {
            if (high)
                return false;
            out += in[k];
            k += in[k] == escape ? 2 : 1;
            continue;
        }
        size_t at = k + 1, digits = 4;
        if (at < in.size() && in[at] == '+') {
            ++at;
            digits = 6;
        }
        uint32_t c = 0;
        if (!HexDigits(in, at, digits, c) || c == 0 || c > 0x10FFFF)
            return false;
        k = at + digits;
        bool first = c >= 0xD800 && c <= 0xDBFF, second = c >= 0xDC00 && c <= 0xDFFF;
        if (high) {
            if (!second)
                return false;
            c = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
            high = 0;
        } else if (second) {
            return false;
        } else if (first) {
            high = c;
            continue;
        }
        AppendUtf8(c, out);
    }
    return high == 0;
}

using Words = std::vector<std::string>;

// Each statement's words as PostgreSQL's scanner gives them: names and
// keywords folded to lower case (PostgreSQL looks settings up without
// regard to case), quoted names by their content, U& ones decoded;
// literals, operators and punctuation left out. False when a U& name
// cannot be decoded exactly.
bool Statements(const std::string& sql, PlainStrings plain, std::vector<Words>& out) {
    out.assign(1, Words());
    size_t i = 0;
    while (i < sql.size()) {
        Lexeme l = SkipLexeme(kPg, sql, i, plain);
        if (l.end) {
            size_t q = l.unicode && sql[i] != '"' && sql[i] != '\'' ? i + 2 : i;
            if (!l.comment && sql[q] == '"') {
                std::string name = Unquoted(sql, q, l.end);
                if (l.unicode) {
                    char escape = '\\';
                    std::string decoded;
                    if (!EscapeAfter(sql, l.end, plain, escape) || !DecodeUnicode(name, escape, decoded))
                        return false;
                    name = decoded;
                }
                out.back().push_back(Lower(name));
            }
            i = l.end;
            continue;
        }
        if (sql[i] == ';') {
            out.emplace_back();
            ++i;
        } else if (NameChar(kPg, sql[i])) {
            size_t start = i;
            while (i < sql.size() && NameChar(kPg, sql[i]))
                ++i;
            out.back().push_back(Lower(sql.substr(start, i - start)));
        } else {
            ++i;
        }
    }
    return true;
}

// The settings a SET or RESET may not name: the role, and what decides
// how the next texts are read.
bool Guarded(const std::string& name) {
    static const char* const kNames[] = {
        "role", "authorization", "session_authorization", "standard_conforming_strings", "client_encoding", "names",
    };
    for (const char* n : kNames)
        if (name == n)
            return true;
    return false;
}

bool StatementChangesRole(const Words& w) {
    if (w.empty())
        return false;
    if ((w[0] == "discard" || w[0] == "reset") && w.size() > 1 && w[1] == "all")
        return true;
    if (w[0] == "update") {
        // Updating pg_settings runs set_config.
        for (size_t k = 1; k < w.size() && w[k] != "set"; ++k)
            if (w[k] == "pg_settings")
                return true;
        return false;
    }
    if (w[0] != "set" && w[0] != "reset")
        return false;
    size_t k = 1;
    while (k < w.size() && (w[k] == "local" || w[k] == "session"))
        ++k;
    return k < w.size() && Guarded(w[k]);
}

}  // namespace

bool ChangesRole(const std::string& sql, PlainStrings plain) {
    std::vector<Words> statements;
    if (!Statements(sql, plain, statements))
        return true;
    // set_config sets the role; the others run SQL given as a string,
    // which no reading of this text can see into.
    static const char* const kFunctions[] = {
        "set_config", "query_to_xml", "query_to_xmlschema", "query_to_xml_and_xmlschema", "ts_stat", "ts_rewrite"};
    for (const Words& w : statements) {
        for (const std::string& word : w)
            for (const char* f : kFunctions)
                if (word == f)
                    return true;
        if (StatementChangesRole(w))
            return true;
    }
    return false;
}

}  // namespace vordad
