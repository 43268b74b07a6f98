#include "backends/postgres/pg_role_guard.h"

#include <cctype>
#include <vector>

#include "backends/sql_lexemes.h"

namespace vordad {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The words of the text in order: names and keywords folded to lower
// case, a quoted name's content as well (PostgreSQL looks settings up
// without regard to case). unicodeName: a U&"..." name, whose spelling
// the text does not show.
std::vector<std::string> Words(const std::string& sql, bool& unicodeName) {
    const SqlDialect d = SqlDialect::Postgres;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < sql.size()) {
        Lexeme lexeme = SkipLexeme(d, sql, i);
        if (lexeme.end > i) {
            if (!lexeme.comment && sql[i] == '"') {
                std::string name;
                for (size_t k = i + 1; k < lexeme.end; ++k) {
                    if (sql[k] == '"' && k + 1 < lexeme.end && sql[k + 1] == '"')
                        ++k;
                    else if (sql[k] == '"')
                        break;
                    name += sql[k];
                }
                if (!words.empty() && words.back() == "u&")
                    unicodeName = true;
                words.push_back(Lower(name));
            }
            i = lexeme.end;
            continue;
        }
        if (NameChar(d, sql[i])) {
            size_t start = i;
            while (i < sql.size() && NameChar(d, sql[i]))
                ++i;
            std::string word = Lower(sql.substr(start, i - start));
            if (i < sql.size() && sql[i] == '&' && word == "u")
                word = "u&";
            words.push_back(word);
            continue;
        }
        ++i;
    }
    return words;
}

}  // namespace

bool ChangesRole(const std::string& sql) {
    bool unicodeName = false;
    std::vector<std::string> w = Words(sql, unicodeName);
    for (const std::string& word : w)
        if (word == "set_config")
            return true;
    if (w.empty())
        return false;
    if (w[0] == "discard")
        return w.size() > 1 && w[1] == "all";
    if (w[0] != "set" && w[0] != "reset")
        return false;
    if (unicodeName)
        return true;
    size_t k = 1;
    while (k < w.size() && (w[k] == "local" || w[k] == "session"))
        ++k;
    if (k < w.size() && (w[k] == "role" || w[k] == "authorization" || w[k] == "session_authorization"))
        return true;
    return false;
}

}  // namespace vordad
