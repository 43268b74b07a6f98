#include "backends/bar_names.h"

#include <cctype>
#include <cstring>

namespace vordad {

namespace {

// The words after which an operand or a name comes, in both engines' SQL.
// After any other word (a name, a number, NULL, END) a bar is an operator.
const char* const kOperandKeywords[] = {
    "ADD",    "ALL",       "ALTER",  "AND",      "ANY",    "AS",     "BETWEEN", "BY",        "CASE",
    "COLUMN", "CREATE",    "DELETE", "DISTINCT", "DROP",   "ELSE",   "EXCEPT",  "EXISTS",    "FROM",
    "GROUP",  "HAVING",    "IF",     "IN",       "INDEX",  "INSERT", "INTO",    "INTERSECT", "IS",
    "JOIN",   "LIKE",      "LIMIT",  "NOT",      "OFFSET", "ON",     "OR",      "ORDER",     "REFERENCES",
    "RENAME", "RETURNING", "SELECT", "SET",      "TABLE",  "THEN",   "TO",      "UNION",     "UNIQUE",
    "UPDATE", "USING",     "VALUES", "VIEW",     "WHEN",   "WHERE",  "WITH",
};

}  // namespace

bool OperandFollows(const char* word, size_t length) {
    for (const char* k : kOperandKeywords) {
        if (std::strlen(k) != length)
            continue;
        size_t j = 0;
        while (j < length && std::toupper(static_cast<unsigned char>(word[j])) == k[j])
            ++j;
        if (j == length)
            return true;
    }
    return false;
}

size_t ReadBarName(const std::string& s, size_t i, std::string& out) {
    std::string name;
    for (size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] != '|') {
            name += s[j];
            if (s[j] == '"')
                name += '"';
        } else if (j + 1 < s.size() && s[j + 1] == '|') {
            name += '|';  // a doubled bar inside the name (|||x| names "|x")
            ++j;
        } else {
            if (name.empty())
                return 0;
            out += '"';
            out += name;
            out += '"';
            return j + 1;
        }
    }
    return 0;
}

}  // namespace vordad
