// Moving rows from the server into the application: column bindings, the
// fetch of the next row, single column values and the row count.
#pragma once

#include <cstdint>

#include <sql.h>

namespace vordo {

class CQMessage;
class Statement;

SQLRETURN BindCol(Statement& stmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                  SQLLEN* pcbValue);
SQLRETURN Fetch(Statement& stmt);
// The next rowset of SQL_ROWSET_SIZE rows into the bound arrays
// (SQL_BIND_TYPE says how they are laid out), one fetch request per row.
// rowsFetched and rowStatus may be null.
SQLRETURN ExtendedFetch(Statement& stmt, SQLUSMALLINT fetchType, SQLULEN* rowsFetched, SQLUSMALLINT* rowStatus);
// There is never a second result: closes what is left of this one.
SQLRETURN MoreResults(Statement& stmt);
// The cursor is gone or replaced: nothing of its current row may be handed
// out later, and its fetch request goes.
void ForgetRow(Statement& stmt);
// The blocks of the cursor go (a new execution reads from the start).
void ForgetBlocks(Statement& stmt);
// An execution that carries the first block: the rows and byte budget it
// asks for, into request's blockRows and blockBytes.
void AskFirstBlock(CQMessage& request);
// After such an execution succeeded and its result was described: its
// reply's block becomes the cursor's first (the message is taken, reply
// then null) and its row count the one SQLRowCount answers.
void KeepFirstBlock(Statement& stmt, CQMessage*& reply);
// While the cursor is read in blocks, its row number (0 off a row), which
// only the driver knows; false when the server is to be asked.
bool LocalRowNumber(const Statement& stmt, uint32_t* number);
SQLRETURN GetData(Statement& stmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                  SQLLEN* pcbValue);
SQLRETURN RowCount(Statement& stmt, SQLLEN* pcrow);

}  // namespace vordo
