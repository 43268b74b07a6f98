/*
 * Classifies a statement by its leading words: one helper collects them in lower case, and the
 * exported check compares them with the commands that steer a transaction.
 */
#include "backends/postgres/pg_transaction_control.h"

#include <cctype>
#include <vector>

#include "backends/sql_lexemes.h"

namespace vordad {

namespace {

// The keywords at the start of the text, folded to lower case, up to
// most: a quoted name or any other lexeme ends them.
std::vector<std::string> FirstKeywords(const std::string& sql, size_t most) {
    const SqlDialect d = SqlDialect::Postgres;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < sql.size() && words.size() < most) {
        Lexeme lexeme = SkipLexeme(d, sql, i);
        // SkipLexeme leaves end at 0 when nothing opens at i, so this test holds even for a lexeme
        // at index 0.
        if (lexeme.end > i) {
            if (!lexeme.comment)
                break;
            i = lexeme.end;
        } else if (isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        } else if (NameChar(d, sql[i]) && !isdigit(static_cast<unsigned char>(sql[i]))) {
            std::string word;
            // Takes the word whole, since SkipLexeme must be asked only where a token starts.
            for (; i < sql.size() && NameChar(d, sql[i]); ++i)
                word += static_cast<char>(tolower(static_cast<unsigned char>(sql[i])));
            words.push_back(std::move(word));
        } else {
            break;
        }
    }
    return words;
}

}  // namespace

bool ControlsTransaction(const std::string& sql) {
    std::vector<std::string> w = FirstKeywords(sql, 3);
    if (w.empty())
        return false;
    for (const char* keyword : {"begin", "start", "commit", "end", "rollback", "abort", "savepoint", "release"})
        if (w[0] == keyword)
            return true;
    if (w[0] == "prepare")
        return w.size() > 1 && w[1] == "transaction";
    if (w[0] != "set")
        return false;
    // k is where "transaction" must stand: 2 in SET LOCAL TRANSACTION, 1 in SET TRANSACTION. SET
    // SESSION CHARACTERISTICS has another word at 2 and gives false.
    size_t k = w.size() > 1 && (w[1] == "local" || w[1] == "session") ? 2 : 1;
    return k < w.size() && w[k] == "transaction";
}

}  // namespace vordad
