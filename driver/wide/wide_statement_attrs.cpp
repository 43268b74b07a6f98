// SQLSetStmtAttr, SQLGetStmtAttr and SQLFetchScroll of the Unicode driver.
// unixODBC maps these onto the ODBC 2 calls only for an ODBC 2 driver; for
// this one they map here, as the manager did: the ODBC 2 options keep
// their numbers, the row array size is the rowset size, and a scroll is an
// extended fetch into the rows-fetched and row-status pointers. The
// descriptor handles are refused, which leaves descriptors to the manager.
#include "entry/entry.h"

#include "core/diagnostics.h"
#include "statements/fetch.h"
#include "statements/statement.h"
#include "statements/statement_options.h"

using namespace vordo;

namespace {

constexpr SQLINTEGER kLastOdbc2Option = SQL_ROW_NUMBER;

// The ODBC 2 option an attribute is, or -1.
SQLINTEGER Odbc2Option(SQLINTEGER attribute) {
    if (attribute >= 0 && attribute <= kLastOdbc2Option)
        return attribute;
    return attribute == SQL_ATTR_ROW_ARRAY_SIZE ? SQL_ROWSET_SIZE : -1;
}

}  // namespace

extern "C" {

SQLRETURN SQLSetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER) {
    return ApiCall<Statement>(hstmt, Entry("SQLSetStmtAttr: hstmt=0x%08lx, fAttribute=%d", Hex(hstmt), int(fAttribute)),
                              [&](Statement& stmt) {
                                  SQLINTEGER option = Odbc2Option(fAttribute);
                                  if (fAttribute == SQL_ATTR_ROW_ARRAY_SIZE ||
                                      fAttribute == SQL_ATTR_ROWS_FETCHED_PTR || fAttribute == SQL_ATTR_ROW_STATUS_PTR)
                                      stmt.fetchesRowsets = true;
                                  if (option >= 0)
                                      return SetStmtOption(stmt, SQLUSMALLINT(option),
                                                           reinterpret_cast<SQLULEN>(rgbValue));
                                  if (fAttribute == SQL_ATTR_ROWS_FETCHED_PTR) {
                                      stmt.rowsFetchedPtr = static_cast<SQLULEN*>(rgbValue);
                                      return static_cast<SQLRETURN>(SQL_SUCCESS);
                                  }
                                  if (fAttribute == SQL_ATTR_ROW_STATUS_PTR) {
                                      stmt.rowStatusPtr = static_cast<SQLUSMALLINT*>(rgbValue);
                                      return static_cast<SQLRETURN>(SQL_SUCCESS);
                                  }
                                  return VORDO_PUSH(stmt, SQL_ERROR, diag::kOptionOutOfRange);
                              });
}

// Integer attributes are written as SQLULEN, whatever width the option has.
SQLRETURN SQLGetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER, SQLINTEGER* pcbValue) {
    return ApiCall<Statement>(hstmt, Entry("SQLGetStmtAttr: hstmt=0x%08lx, fAttribute=%d", Hex(hstmt), int(fAttribute)),
                              [&](Statement& stmt) {
                                  SQLINTEGER option = Odbc2Option(fAttribute);
                                  if (option >= 0) {
                                      SQLULEN value = 0;
                                      SQLRETURN rc = GetStmtOption(stmt, SQLUSMALLINT(option), &value);
                                      if (SQL_SUCCEEDED(rc) && rgbValue)
                                          *static_cast<SQLULEN*>(rgbValue) = value;
                                      if (pcbValue)
                                          *pcbValue = sizeof value;
                                      return rc;
                                  }
                                  void* pointer = nullptr;
                                  if (fAttribute == SQL_ATTR_ROWS_FETCHED_PTR)
                                      pointer = stmt.rowsFetchedPtr;
                                  else if (fAttribute == SQL_ATTR_ROW_STATUS_PTR)
                                      pointer = stmt.rowStatusPtr;
                                  else
                                      return VORDO_PUSH(stmt, SQL_ERROR, diag::kOptionOutOfRange);
                                  if (rgbValue)
                                      *static_cast<void**>(rgbValue) = pointer;
                                  if (pcbValue)
                                      *pcbValue = sizeof pointer;
                                  return static_cast<SQLRETURN>(SQL_SUCCESS);
                              });
}

// The offset matters only to the directions a forward-only cursor refuses.
SQLRETURN SQLFetchScroll(SQLHSTMT hstmt, SQLSMALLINT fFetchOrientation, SQLLEN) {
    return ApiCall<Statement>(hstmt, Entry("SQLFetchScroll: hstmt=0x%08lx", Hex(hstmt)), [&](Statement& stmt) {
        return ExtendedFetch(stmt, SQLUSMALLINT(fFetchOrientation), stmt.rowsFetchedPtr, stmt.rowStatusPtr);
    });
}

}  // extern "C"
