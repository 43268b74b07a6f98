/*
 * Cuts a text into single statements in one pass from left to right. SplitStatements steps over
 * literals, quoted names and comments whole and feeds the words and characters between them to a
 * Statement, which keeps just enough state to tell whether a ';' ends the statement or belongs to
 * a body. At such a ';', Keep stores the piece and a fresh Statement starts, so no state carries
 * over. Parameter markers are noted along the way for the text as a whole.
 */
#include "backends/statement_split.h"

#include <strings.h>

#include <cctype>

namespace vordad {

namespace {

// The cast is needed because isspace is undefined for negative values, which a char above 127 can
// be.
bool Blank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

bool Is(const std::string& word, const char* keyword) { return strcasecmp(word.c_str(), keyword) == 0; }

// Where the statement being read stands, word by word: what opens a body
// whose ';' do not end it, and how deep into one the scan is.
class Statement {
public:
    explicit Statement(SqlDialect dialect) : pg_(dialect == SqlDialect::Postgres) {}

    // The word is stored and counted before the dialect's rule runs, so the rule finds it in
    // first_ and words_ includes it: at the second word words_ is 2.
    void Word(const std::string& word) {
        significant_ = true;
        if (words_ < 4)
            first_[words_] = word;
        ++words_;
        if (pg_) {
            PgWord(word);
        } else {
            SqliteWord(word);
        }
    }
    void Other(char c) {
        significant_ = true;
        // A ')' without its '(' is ignored, since parens_ is unsigned and would wrap to a huge
        // depth that no ';' could end.
        if (pg_ && c == '(')
            ++parens_;
        else if (pg_ && c == ')' && parens_ > 0)
            --parens_;
        last2_ = last_;
        last_ = c == ';' ? Token::kSemicolon : Token::kOther;
    }
    // Sets kOther whatever the text holds, so a quoted "END" never closes a trigger.
    void Literal() {
        significant_ = true;
        last2_ = last_;
        last_ = Token::kOther;
    }
    // Whether a ';' here ends the statement.
    bool EndsAt() const {
        if (pg_)
            return parens_ == 0 && depth_ == 0;
        // SQLite's own rule (sqlite3_complete): a trigger ends at "; END ;".
        return !trigger_ || (last_ == Token::kEnd && last2_ == Token::kSemicolon);
    }
    bool Significant() const { return significant_; }

private:
    enum class Token { kNone, kSemicolon, kEnd, kOther };

    void SqliteWord(const std::string& word) {
        // [EXPLAIN] CREATE [TEMP | TEMPORARY] TRIGGER opens a body.
        if (!trigger_ && words_ <= 4 && Is(word, "TRIGGER")) {
            // k is the index where CREATE must stand. In EXPLAIN CREATE TEMP TRIGGER k is 1 and
            // words_ is 4, which is k + 3, so first_[2] must be TEMP or TEMPORARY.
            size_t k = Is(first_[0], "EXPLAIN") ? 1 : 0;
            bool create = words_ > k + 1 && Is(first_[k], "CREATE");
            bool temp = words_ == k + 3 && (Is(first_[k + 1], "TEMP") || Is(first_[k + 1], "TEMPORARY"));
            trigger_ = create && (words_ == k + 2 || temp);
        }
        last2_ = last_;
        last_ = Is(word, "END") ? Token::kEnd : Token::kOther;
    }

    // psql's rule: in CREATE [OR REPLACE] FUNCTION or PROCEDURE, outside
    // parentheses, BEGIN opens a body, CASE inside one opens another, and
    // END closes one.
    void PgWord(const std::string& word) {
        if (words_ <= 4 && !routine_) {
            bool create = Is(first_[0], "CREATE");
            auto kind = [&](size_t k) { return Is(first_[k], "FUNCTION") || Is(first_[k], "PROCEDURE"); };
            routine_ = create && ((words_ >= 2 && kind(1)) ||
                                  (words_ >= 4 && Is(first_[1], "OR") && Is(first_[2], "REPLACE") && kind(3)));
        }
        if (!routine_ || parens_ > 0)
            return;
        // BEGIN SELECT CASE WHEN a THEN 1 END; END; takes depth_ through 1, 2, 1 and 0, so only
        // the last ';' ends the statement.
        if (Is(word, "BEGIN"))
            ++depth_;
        else if (Is(word, "CASE") && depth_ > 0)
            ++depth_;
        else if (Is(word, "END") && depth_ > 0)
            --depth_;
    }

    bool pg_;
    bool significant_ = false;
    std::string first_[4];
    size_t words_ = 0;
    bool trigger_ = false;
    bool routine_ = false;
    unsigned parens_ = 0;
    unsigned depth_ = 0;
    Token last_ = Token::kNone;
    Token last2_ = Token::kNone;
};

void Keep(const std::string& text, size_t begin, size_t end, const Statement& statement, SplitText& out) {
    if (!statement.Significant())
        return;
    // Only blanks are trimmed: comments around or inside the statement stay in its text.
    while (begin < end && Blank(text[begin]))
        ++begin;
    while (end > begin && Blank(text[end - 1]))
        --end;
    out.statements.push_back(text.substr(begin, end - begin));
}

// A SQLite variable opening at i: ?, ?NNN, :name, @name, $name.
bool SqliteMarker(const std::string& s, size_t i) {
    char c = s[i];
    if (c == '?')
        return true;
    bool named = c == ':' || c == '@' || c == '$';
    return named && i + 1 < s.size() && NameChar(SqlDialect::Sqlite, s[i + 1]) && s[i + 1] != '$';
}

}  // namespace

SplitText SplitStatements(SqlDialect dialect, const std::string& text, PlainStrings plain) {
    SplitText out;
    bool pg = dialect == SqlDialect::Postgres;
    Statement statement(dialect);
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (Lexeme l = SkipLexeme(dialect, text, i, plain); l.end) {
            if (!l.comment) {
                statement.Literal();
                // A positional parameter is PostgreSQL's one lexeme of '$' and digits.
                if (pg && c == '$' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])))
                    out.markers = true;
            }
            i = l.end;
            continue;
        }
        if (c == ';' && statement.EndsAt()) {
            Keep(text, start, i, statement, out);
            statement = Statement(dialect);
            start = ++i;
            continue;
        }
        if (!pg && SqliteMarker(text, i)) {
            out.markers = true;
        } else if (c == '?') {
            out.markers = true;
        }
        if (NameChar(dialect, c)) {
            size_t end = i + 1;
            while (end < text.size() && NameChar(dialect, text[end]))
                ++end;
            statement.Word(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (!Blank(c))
            statement.Other(c);
        ++i;
    }
    // The last statement needs no ';'. A body or parenthesis left open also ends here, as one
    // piece with all that followed it.
    Keep(text, start, text.size(), statement, out);
    return out;
}

}  // namespace vordad
