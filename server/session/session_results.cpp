// Texts of several statements, for a driver that reads their results one
// by one (more-results): the text split into its statements, each run in
// order at every execution, the results before the last held, and the
// request that moves a statement on to its next result.
#include <string>
#include <utility>

#include "backends/statement_split.h"
#include "session/held_result.h"
#include "session/session.h"
#include "wire/message.h"
#include "wire/reply_trailer.h"

namespace vordad {

ServerError Session::MarkersRefused(size_t statements) {
    return VORDAD_ERRORF(States::kSyntaxError, 0,
                         "the text holds %zu statements; a text of several statements takes no parameter markers or "
                         "parameters: run a statement that takes them on its own",
                         statements);
}

bool Session::SplitText(ServerStatement& s, std::string& sql, ServerError& error) {
    // A driver that reads one result per statement gets the engine's own
    // answer to a text of several, as always.
    if (!(trailer_ & vordo::kTrailerResultsLeft))
        return true;
    vordad::SplitText split = SplitStatements(backend_->Dialect(), sql, connection_->StringsReading());
    // One statement (or none) goes to the engine as it came.
    if (split.statements.size() < 2)
        return true;
    if (split.markers) {
        error = MarkersRefused(split.statements.size());
        return false;
    }
    sql = std::move(split.statements.front());
    s.laterTexts.assign(std::make_move_iterator(split.statements.begin() + 1),
                        std::make_move_iterator(split.statements.end()));
    return true;
}

bool Session::RunLater(ServerStatement& s, uint32_t id) {
    if (s.laterTexts.empty())
        return true;
    size_t total = s.laterTexts.size() + 1;
    // The result being settled: the first statement's, then each later one.
    BackendStatement* current = s.prepared.get();
    std::unique_ptr<BackendStatement> owned;
    ServerStatement::Result result{nullptr, s.columns, s.rowCount};
    std::deque<ServerStatement::Result> results;
    uint64_t held = 0;
    ServerError error;
    auto fail = [&](size_t statement) {
        s.Reset();
        s.executed = false;
        error.text += " (statement " + std::to_string(statement) + " of " + std::to_string(total) + " of the text)";
        Fail(id, std::move(error));
        return false;
    };
    for (size_t k = 0; k < s.laterTexts.size(); ++k) {
        // What the next statement may change is read before it runs.
        auto hold = std::make_unique<HeldResult>(result.columns, result.rowCount, budget_);
        if (!result.columns.empty() &&
            !hold->ReadFrom(*current, s.options.maxRows, held, static_cast<unsigned>(k + 1), error))
            return fail(k + 1);
        current->Close();
        result.statement = std::move(hold);
        results.push_back(std::move(result));
        owned = connection_->PrepareToRun(s.laterTexts[k], error);
        if (!owned)
            return fail(k + 2);
        if (!ReadyToRun(*owned, id)) {
            error = std::move(lastError_);
            lastError_ = ServerError();
            return fail(k + 2);
        }
        if (!owned->Execute({}, error))
            return fail(k + 2);
        current = owned.get();
        result = ServerStatement::Result{nullptr, current->Describe(), current->RowCount()};
    }
    // The last statement's cursor stays the engine's own.
    result.statement = std::move(owned);
    results.push_back(std::move(result));
    // The first result is the execution's; the others wait in order.
    ServerStatement::Result& first = results.front();
    s.shown = std::move(first.statement);
    s.rowCount = first.rowCount;
    results.pop_front();
    s.later = std::move(results);
    return true;
}

void Session::PutResultsLeft(const ServerStatement& s, vordo::CQMessage& m) {
    if (vordo::UInt32Element* left = m.resultsLeft())
        left->value = static_cast<uint32_t>(s.later.size());
}

vordo::ReplyCode Session::MoreResults(vordo::CQMessage& m) {
    uint32_t id = m.statementId()->value;
    m.numberOfRows()->value = -1;
    // Statement 0: the driver reads the results of a text one by one from
    // now on, and the executions' replies say how many are left.
    if (id == 0) {
        trailer_ |= vordo::kTrailerResultsLeft;
        return vordo::kReplySuccess;
    }
    ServerStatement* s = StatementOrFail(id);
    if (!s)
        return vordo::kReplyError;
    if (!s->NextResult())
        return Fail(id, VORDAD_ERROR(States::kNoData, 0, "no more results"), vordo::kReplyNoData);
    int64_t count = s->rowCount;
    m.numberOfRows()->value = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
    m.resultsLeft()->value = static_cast<uint32_t>(s->later.size());
    return PutDescription(*s, m, id) ? vordo::kReplySuccess : vordo::kReplyError;
}

}  // namespace vordad
