// Statement options (per statement, or with statement id 0 the defaults
// of statements allocated later) and cursor names.
#include "wire/message.h"
#include "session/session.h"

namespace vordad {

// The options are changed in place through one pointer, so ApplyStatementOption handles defaults
// and a statement's own options alike. Id 0 skips the lookup and needs no allocated statement.
vordo::ReplyCode Session::StatementOption(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    StatementOptions* options = &defaults_;
    if (id != 0) {
        ServerStatement* s = StatementOrFail(id);
        if (!s)
            return vordo::kReplyError;
        options = &s->options;
    }
    ServerError error;
    vordo::ReplyCode rc = ApplyStatementOption(m, *options, error);
    // Fail is given rc, so an outcome other than a plain error keeps its own reply code.
    return rc == vordo::kReplySuccess ? rc : Fail(id, std::move(error), rc);
}

vordo::ReplyCode Session::GetCursorName(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    const std::string& name = s->cursorName;
    if (!m.cursorName()->value.SetString(name.c_str(), static_cast<int32_t>(name.size())))
        return Fail(id, VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for the cursor name"));
    return vordo::kReplySuccess;
}

// Every check comes before the assignment, so a refused name leaves the earlier one in place.
vordo::ReplyCode Session::SetCursorName(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    const vordo::String& text = m.cursorName()->value;
    std::string name(text.Text(), text.Length());
    ServerError error;
    if (!CursorNameValid(name, error))
        return Fail(id, std::move(error));
    // Only an executed statement with result columns is refused; one that is merely prepared, or
    // whose execution gave no columns, may still be renamed.
    if (s->executed && !s->columns.empty())
        return Fail(id,
                    VORDAD_ERROR(States::kInvalidCursorState, 0, "the statement has an open cursor; close it first"));
    // The statement itself is skipped: if statement 3 holds a name, it may set it again, while
    // statement 4 asking for it gets kDuplicateCursorName.
    for (const auto& [otherId, other] : statements_)
        if (otherId != id && SameCursorName(other->cursorName, name))
            return Fail(id,
                        VORDAD_ERRORF(States::kDuplicateCursorName, 0,
                                      "cursor name %s is taken by another statement of this session", name.c_str()));
    s->cursorName = name;
    return vordo::kReplySuccess;
}

}  // namespace vordad
