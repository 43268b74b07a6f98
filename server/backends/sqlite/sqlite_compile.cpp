/*
 * Turns SQL text into a single prepared SQLite statement. CompileStatement sends the text through
 * TranslateBarNames when it holds a bar, prepares the result, then prepares whatever is left over
 * to see that no second statement follows. A null return means error is set; otherwise the caller
 * owns the statement.
 */
#include "backends/sqlite/sqlite_compile.h"

#include <cctype>

#include "backends/bar_names.h"
#include "backends/sql_lexemes.h"
#include "backends/sqlite/sqlite_errors.h"

namespace vordad {

namespace {

bool WordChar(char c) { return NameChar(SqlDialect::Sqlite, c); }

// Anything but blanks, comments and semicolons after the first statement.
bool HoldsAnotherStatement(sqlite3* db, const char* tail, const char* end) {
    if (!tail || tail >= end)
        return false;
    sqlite3_stmt* next = nullptr;
    int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, nullptr);
    sqlite3_finalize(next);
    // A tail that fails to compile counts too: in CREATE TABLE t(x); INSERT INTO t VALUES(1) the
    // second part fails, as the table does not exist yet, but it is still a statement.
    return rc != SQLITE_OK || next != nullptr;
}

}  // namespace

std::string TranslateBarNames(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 8);
    // A bar opens a name only where this is true. In (|x|) the parenthesis leaves it true, so |x|
    // is tried as a name; in ?||? the question mark makes it false, so the bars are copied as one
    // operator.
    bool operand = true;  // whether an operand may start here
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        size_t end = i + 1;
        bool operandNext = true;
        if (Lexeme l = SkipLexeme(SqlDialect::Sqlite, s, i); l.end) {
            end = l.end;
            // A comment leaves the state as it was; a literal or quoted name is itself an operand.
            operandNext = l.comment && operand;
        } else if (c == '|') {
            if (operand) {
                if (size_t after = ReadBarName(s, i, out)) {
                    operand = false;
                    i = after;
                    continue;
                }
            }
            while (end < s.size() && s[end] == '|')
                ++end;  // one operator: || or |
        } else if (WordChar(c)) {
            while (end < s.size() && WordChar(s[end]))
                ++end;
            operandNext = OperandFollows(s.data() + i, end - i);
        } else if (isspace(static_cast<unsigned char>(c))) {
            operandNext = operand;
        } else if (c == '?' || c == ')') {
            operandNext = false;
        }
        out.append(s, i, end - i);
        operand = operandNext;
        i = end;
    }
    return out;
}

sqlite3_stmt* CompileStatement(sqlite3* db, const std::string& text, ServerError& error) {
    // Most texts hold no bar at all and are compiled as they are.
    std::string translated;
    if (text.find('|') != std::string::npos)
        translated = TranslateBarNames(text);
    const std::string& sql = translated.empty() ? text : translated;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        error = VORDAD_SQLITE_ERROR(db, rc);
        return nullptr;
    }
    // SQLite reports success with a null statement for empty text or a lone comment.
    if (!stmt) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds no SQL statement");
        return nullptr;
    }
    if (HoldsAnotherStatement(db, tail, sql.data() + sql.size())) {
        sqlite3_finalize(stmt);
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds more than one SQL statement");
        return nullptr;
    }
    return stmt;
}

}  // namespace vordad
