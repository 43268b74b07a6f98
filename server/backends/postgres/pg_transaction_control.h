// Whether a statement's text steers the transaction itself: it begins or
// ends one (BEGIN, START, COMMIT, END, ROLLBACK, ABORT, PREPARE
// TRANSACTION), handles savepoints of its own (SAVEPOINT, RELEASE,
// ROLLBACK TO) or sets the transaction's mode (SET TRANSACTION, which
// PostgreSQL refuses inside a savepoint). Such a statement runs without
// the savepoint of each statement (pg_statement_savepoint.h), which would
// release or hide the client's own. Read from the first keywords through
// the shared lexer, past comments.
#pragma once

#include <string>

namespace vordad {

bool ControlsTransaction(const std::string& sql);

}  // namespace vordad
