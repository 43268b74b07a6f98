// A statement as the session holds it: the engine's statement, the
// description sent to the client, and where its cursor stands.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "wire/data_elements.h"
#include "values/column_type.h"
#include "session/statement_options.h"

namespace vordad {

struct ServerStatement {
    // The engine's statement of the text (of its first statement, for a
    // text of several).
    std::unique_ptr<BackendStatement> prepared;
    // The description the client received; values are sent in its forms.
    std::vector<ColumnType> columns;
    bool executed = false;  // a cursor or a finished execution is there
    bool onRow = false;     // the cursor stands on a row
    uint32_t rowNumber = 0;
    int64_t rowCount = -1;
    StatementOptions options;
    std::string cursorName;
    // A row a block fetch read from the engine but could not fit in its
    // byte budget: the first row of the next block.
    std::unique_ptr<vordo::FetchDataSetElement> pending;

    // A text of several statements, for a driver that reads their results
    // one by one (more-results): the texts after the first, run after it
    // at every execution, and the first result's description as the
    // prepare sent it.
    std::vector<std::string> laterTexts;
    std::vector<ColumnType> firstColumns;
    // One result of such a text: a held one, or the last statement's.
    struct Result {
        std::unique_ptr<BackendStatement> statement;
        std::vector<ColumnType> columns;
        int64_t rowCount = -1;
    };
    // The result being read when it is not prepared's own cursor, and the
    // results the execution left after it, in order.
    std::unique_ptr<BackendStatement> shown;
    std::deque<Result> later;

    // The cursor the fetches read.
    BackendStatement& Cursor() { return shown ? *shown : *prepared; }

    // The cursor closes, and every result of the text with it.
    void Reset() {
        if (prepared)
            prepared->Close();
        shown.reset();
        later.clear();
        EndRow();
    }
    // The result being read goes, and the next of the text takes its
    // place; false when none is left (then nothing is executed, and the
    // description stays the last one's).
    bool NextResult() {
        if (shown)
            shown->Close();
        else if (prepared)
            prepared->Close();
        EndRow();
        shown.reset();
        if (later.empty())
            return false;
        Result& next = later.front();
        shown = std::move(next.statement);
        columns = std::move(next.columns);
        rowCount = next.rowCount;
        later.pop_front();
        executed = true;
        return true;
    }

private:
    void EndRow() {
        executed = onRow = false;
        rowNumber = 0;
        pending.reset();
    }
};

}  // namespace vordad
