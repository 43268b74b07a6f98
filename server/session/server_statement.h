// A statement as the session holds it: the engine's statement, the
// description sent to the client, and where its cursor stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "wire/data_elements.h"
#include "values/column_type.h"
#include "session/statement_options.h"

namespace vordad {

struct ServerStatement {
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

    void Reset() {
        if (prepared)
            prepared->Close();
        executed = onRow = false;
        rowNumber = 0;
        pending.reset();
    }
};

}  // namespace vordad
