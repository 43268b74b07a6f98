// A statement's escape clauses translated for the engine, the memory of
// the translation counted in the server's request memory.
#include "session/session.h"

namespace vordad {

bool Session::TranslateText(std::string& sql, BudgetShare& share, ServerError& error) {
    EscapeRoom room = [&](size_t bytes, ServerError& refusal) {
        if (share.Grow(bytes))
            return true;
        log_.Line(
            "session %llu: a translation of escape clauses to %zu bytes refused: the server's request memory is "
            "in use",
            static_cast<unsigned long long>(number_), bytes);
        refusal = RequestMemoryInUse();
        return false;
    };
    return TranslateEscapes(escapes_, sql, error, room);
}

}  // namespace vordad
