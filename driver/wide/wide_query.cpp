// The wide entry points of SQL texts: SQLPrepareW, SQLExecDirectW and
// SQLNativeSqlW.
#include "entry/entry.h"

#include <cstring>
#include <vector>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "statements/execution.h"
#include "statements/native_sql.h"
#include "statements/statement.h"
#include "wide/wide_text.h"

using namespace vordo;

namespace {

// The closure copies format and handle, because it runs after SqlEntry has returned and references
// to the parameters would dangle.
auto SqlEntry(const char* format, SQLHANDLE handle) {
    return [=](const WideArg& text) {
        TraceLine('A', 2, format, Hex(handle));
        // The trace shows the converted UTF-8, with its length in bytes, or SQL_NTS if the
        // application passed that.
        TraceApiArg("szSqlStr", reinterpret_cast<const char*>(text.Text()), text.Length());
    };
}

}  // namespace

extern "C" {

SQLRETURN SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return ApiCallWith<Statement>(
        hstmt, [&] { return WideArg(szSqlStr, cbSqlStr); }, SqlEntry("SQLPrepareW: hstmt=0x%08lx", hstmt),
        [&](Statement& stmt, const WideArg& sql) {
            if (SQLRETURN rc = sql.Check(stmt))
                return rc;
            // Length() counts UTF-8 bytes, not the caller's characters: three characters of which
            // one is é go on as 4.
            return Prepare(stmt, sql.Text(), sql.Length());
        });
}

SQLRETURN SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return ApiCallWith<Statement>(
        hstmt, [&] { return WideArg(szSqlStr, cbSqlStr); }, SqlEntry("SQLExecDirectW: HSTMT=0x%08lx", hstmt),
        [&](Statement& stmt, const WideArg& sql) {
            // Without this check a text that failed to convert would reach ExecDirect as an empty
            // or null one instead of giving an error.
            if (SQLRETURN rc = sql.Check(stmt))
                return rc;
            return ExecDirect(stmt, sql.Text(), sql.Length());
        });
}

// The narrow function's text into the application's UTF-16, lengths in
// characters. Most texts fit the first narrow buffer; a longer one is asked
// for again whole, without the record of the cut first answer.
SQLRETURN SQLNativeSqlW(SQLHDBC hdbc, SQLWCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLWCHAR* szSqlStr,
                        SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
    return ApiCallWith<Connection>(
        hdbc, [&] { return WideArg(szSqlStrIn, cbSqlStrIn); }, SqlEntry("SQLNativeSqlW: hdbc=0x%08lx", hdbc),
        [&](Connection& conn, const WideArg& sql) {
            if (SQLRETURN rc = sql.Check(conn))
                return rc;
            std::vector<SQLCHAR> narrow;
            SQLINTEGER length = 0;
            // Records already on the connection before the first try must survive the clearing
            // below.
            uint32_t records = conn.errors.Count();
            SQLRETURN rc = SQL_SUCCESS;
            // The 0 marks the second pass, whose size is worked out from the length the first one
            // reported.
            for (size_t size : {size_t(4096), size_t(0)}) {
                if (size == 0) {
                    // The text and its NUL must both fit: length 4095 is complete in 4096 bytes,
                    // while 4096 leads to a second pass with 4097.
                    if (length < SQLINTEGER(narrow.size()))
                        break;
                    // Removal works from the tail until the old count is reached, so only what the
                    // first pass added goes.
                    while (conn.errors.Count() > records)
                        conn.errors.RemoveAndDelete(conn.errors.Tail());
                    size = size_t(length) + 1;
                }
                narrow.assign(size, 0);
                length = 0;
                rc = NativeSql(conn, sql.Text(), sql.Length(), narrow.data(), static_cast<SQLINTEGER>(narrow.size()),
                               &length);
                // Errors leave at once, with their records kept and the application's buffer and
                // length untouched.
                if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
                    return rc;
            }
            const char* text = reinterpret_cast<const char*>(narrow.data());
            SQLSMALLINT units = 0;
            size_t room = cbSqlStrMax > 0 ? size_t(cbSqlStrMax) : 0;
            WideStore stored =
                StoreWideText(text, strnlen(text, narrow.size()), szSqlStr, room, &units, LengthUnit::Characters);
            if (pcbSqlStr)
                *pcbSqlStr = units;
            // This is truncation against the application's buffer, found only now; the narrow
            // call's own rc is returned when the text fits.
            if (stored.truncated)
                return VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
            return rc;
        });
}

}  // extern "C"
