// The statement lifecycle: allocation on the server, close, free, cancel,
// cursor names, and the statement requests' exchange.
#pragma once

#include <sql.h>

namespace vordo {

class CQMessage;
class Connection;
class Statement;

SQLRETURN AllocStmt(Connection& conn, SQLHSTMT* phstmt);
// The core of SQLFreeStmt and SQLCancel.
SQLRETURN CloseStatement(Statement& stmt, SQLUSMALLINT option);
SQLRETURN FreeStmt(Statement& stmt, SQLUSMALLINT option);
SQLRETURN Cancel(Statement& stmt);
SQLRETURN SetCursorName(Statement& stmt, const SQLCHAR* szCursor, SQLSMALLINT cbCursor);
SQLRETURN GetCursorName(Statement& stmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor);

// Sends a request for the statement (its server id in statementId) over its
// connection and maps the outcome onto the statement.
SQLRETURN StatementExchange(Statement& stmt, CQMessage& request);

}  // namespace vordo
