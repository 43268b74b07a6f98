/*
 * Checks the option values and cursor names a client sends. An option request is dispatched on its
 * message code, its value is tested against the accepted range, and the result is written into the
 * caller's StatementOptions. A refused value leaves those options as they were, while a recognised
 * but unserved one is replaced and reported as success with info. The cursor name functions keep
 * no state and share one naming scheme: the prefix of generated names is closed to clients.
 */
#include "session/statement_options.h"

#include <strings.h>

#include <cctype>

#include "wire/message.h"
#include "wire/messages.h"

namespace vordad {

namespace {

constexpr size_t kMaxCursorName = 128;

// The value is widened to 64 bits so that signed and unsigned options print correctly through one
// format. Callers return this before storing anything.
vordo::ReplyCode OutOfRange(const char* option, int64_t value, ServerError& error) {
    error = VORDAD_ERRORF(States::kInvalidArgumentValue, 0, "%lld is not a value of %s", static_cast<long long>(value),
                          option);
    return vordo::kReplyError;
}

// A value ODBC defines that this server serves as its one value.
vordo::ReplyCode Substituted(const char* option, int64_t value, const char* served, ServerError& error) {
    error = VORDAD_ERRORF(States::kOptionValueChanged, 0, "%s %lld is not served; the statement uses %s", option,
                          static_cast<long long>(value), served);
    // Not a failure, yet error is filled: a caller has to pass the record on for this code as
    // well.
    return vordo::kReplySuccessWithInfo;
}

}  // namespace

// Holds the same codes as the switch in ApplyStatementOption, so a new option needs a case in
// both. With one only here, the request would end in the general error there.
bool IsStatementOptionRequest(uint16_t code) {
    switch (code) {
    case vordo::ConcurrencyRequest::kCode:
    case vordo::CursorTypeRequest::kCode:
    case vordo::MaxLengthRequest::kCode:
    case vordo::MaxRowsRequest::kCode:
    case vordo::NoscanRequest::kCode:
    case vordo::RetrieveDataRequest::kCode:
    case vordo::RowsetSizeRequest::kCode:
    case vordo::UseBookmarksRequest::kCode:
    case vordo::QueryTimeoutRequest::kCode: return true;
    }
    return false;
}

vordo::ReplyCode ApplyStatementOption(vordo::CQMessage& m, StatementOptions& options, ServerError& error) {
    switch (m.MessageCode()) {
    case vordo::ConcurrencyRequest::kCode: {  // SQL_CONCURRENCY
        int32_t v = m.concurrencyOption()->value;
        if (v < 1 || v > 4)
            return OutOfRange("SQL_CONCURRENCY", v, error);
        // The served value is stored whatever was asked within range: 3 stores 1 and returns
        // success with info, while 5 was refused above and keeps the earlier setting.
        options.concurrency = 1;
        return v == 1 ? vordo::kReplySuccess : Substituted("SQL_CONCURRENCY", v, "read-only concurrency", error);
    }
    case vordo::CursorTypeRequest::kCode: {  // SQL_CURSOR_TYPE
        int32_t v = m.cursorTypeOption()->value;
        if (v < 0 || v > 3)
            return OutOfRange("SQL_CURSOR_TYPE", v, error);
        // As with concurrency, a request for 2 stores 0 and tells the client so.
        options.cursorType = 0;
        return v == 0 ? vordo::kReplySuccess : Substituted("SQL_CURSOR_TYPE", v, "a forward-only cursor", error);
    }
    case vordo::MaxLengthRequest::kCode:  // SQL_MAX_LENGTH
        options.maxLength = m.maxLength()->value;
        return vordo::kReplySuccess;
    case vordo::MaxRowsRequest::kCode:  // SQL_MAX_ROWS
        options.maxRows = m.maxRows()->value;
        return vordo::kReplySuccess;
    case vordo::QueryTimeoutRequest::kCode:  // SQL_QUERY_TIMEOUT, in seconds; 0: no limit
        options.queryTimeout = m.queryTimeout()->value;
        return vordo::kReplySuccess;
    case vordo::NoscanRequest::kCode: {  // SQL_NOSCAN: on, escape clauses reach the engine untranslated
        int32_t v = m.noscanOption()->value;
        if (v != 0 && v != 1)
            return OutOfRange("SQL_NOSCAN", v, error);
        options.noscan = v;
        return vordo::kReplySuccess;
    }
    case vordo::RetrieveDataRequest::kCode: {  // SQL_RETRIEVE_DATA
        int32_t v = m.retrieveDataOption()->value;
        if (v != 0 && v != 1)
            return OutOfRange("SQL_RETRIEVE_DATA", v, error);
        options.retrieveData = v;
        return vordo::kReplySuccess;
    }
    case vordo::RowsetSizeRequest::kCode: {  // SQL_ROWSET_SIZE
        uint32_t v = m.rowsetSize()->value;
        // The value is unsigned, so zero is the one value to refuse; no upper limit is applied
        // here.
        if (v == 0)
            return OutOfRange("SQL_ROWSET_SIZE", v, error);
        options.rowsetSize = v;
        return vordo::kReplySuccess;
    }
    case vordo::UseBookmarksRequest::kCode: {  // SQL_USE_BOOKMARKS
        int32_t v = m.bookmarkUseOption()->value;
        // Tested apart from the range check so that 1 is reported as a missing capability, and 2
        // or -1 as an invalid value.
        if (v == 1) {
            error = VORDAD_ERROR(States::kNotCapable, 0, "bookmarks are not served");
            return vordo::kReplyError;
        }
        if (v != 0)
            return OutOfRange("SQL_USE_BOOKMARKS", v, error);
        options.useBookmarks = 0;
        return vordo::kReplySuccess;
    }
    }
    // Reached by a code without a case above; options is untouched.
    error = VORDAD_ERRORF(States::kGeneralError, 0, "request %u is not a statement option", m.MessageCode());
    return vordo::kReplyError;
}

bool CursorNameValid(const std::string& name, ServerError& error) {
    // The size counts bytes, so 128 passes and 129 fails.
    if (name.empty() || name.size() > kMaxCursorName) {
        error = VORDAD_ERRORF(States::kInvalidCursorName, 0, "a cursor name has 1 to %zu characters", kMaxCursorName);
        return false;
    }
    // The cast matters: isalpha and isalnum are undefined for a negative char other than EOF. The
    // empty name is already refused, so name[0] is a real character.
    if (!isalpha(static_cast<unsigned char>(name[0]))) {
        error = VORDAD_ERROR(States::kInvalidCursorName, 0, "a cursor name begins with a letter");
        return false;
    }
    // This also refuses an embedded null byte, so the c_str() comparison below sees the whole
    // name.
    for (char c : name) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_') {
            error = VORDAD_ERROR(States::kInvalidCursorName, 0, "a cursor name holds only letters, digits and '_'");
            return false;
        }
    }
    // The prefixes of the names that drivers and servers make up.
    if (strncasecmp(name.c_str(), "SQL_CUR", 7) == 0 || strncasecmp(name.c_str(), "SQLCUR", 6) == 0) {
        // Case is ignored, so sql_cur7 is refused, and so is SQLCUR alone; SQL_CU is too short to
        // match and passes.
        error =
            VORDAD_ERROR(States::kInvalidCursorName, 0, "cursor names beginning with SQL_CUR or SQLCUR are reserved");
        return false;
    }
    return true;
}

// Statement 7 gets SQL_CUR7, a name CursorNameValid refuses, so a name that passed that check
// cannot collide with a default one. Default names differ as long as the ids do.
std::string DefaultCursorName(uint32_t statementId) { return "SQL_CUR" + std::to_string(statementId); }

// The comparison stops at a null byte, which names accepted by CursorNameValid cannot contain.
bool SameCursorName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace vordad
