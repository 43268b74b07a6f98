// The statement options a session applies: per statement, and the
// session's defaults that statements allocated later start from.
#pragma once

#include <cstdint>
#include <string>

#include "errors/error_record.h"
#include "wire/reply_code.h"

namespace vordo {
class CQMessage;
}

namespace vordad {

struct StatementOptions {
    uint32_t maxRows = 0;    // 0: every row
    uint32_t maxLength = 0;  // 0: whole values
    int32_t noscan = 0;
    int32_t cursorType = 0;   // SQL_CURSOR_FORWARD_ONLY
    int32_t concurrency = 1;  // SQL_CONCUR_READ_ONLY
    uint32_t rowsetSize = 1;
    int32_t retrieveData = 1;  // SQL_RD_ON
    int32_t useBookmarks = 0;  // SQL_UB_OFF
    // Seconds each request of the statement may run; 0: no limit.
    uint32_t queryTimeout = 0;
};

// Whether code is one of the option requests.
bool IsStatementOptionRequest(uint16_t code);

// Takes the value of the option request m into options. The return code:
// success, taken; success with info, the server serves another value in
// its place (forward-only, read-only cursors), with the record
// States::kOptionValueChanged; error, refused, with the record.
vordo::ReplyCode ApplyStatementOption(vordo::CQMessage& m, StatementOptions& options, ServerError& error);

// Cursor names: the syntax of a name a client sets (States::kInvalidCursorName when wrong).
bool CursorNameValid(const std::string& name, ServerError& error);
// The name a statement has until one is set.
std::string DefaultCursorName(uint32_t statementId);
// Cursor names compare as identifiers, without regard to case.
bool SameCursorName(const std::string& a, const std::string& b);

}  // namespace vordad
