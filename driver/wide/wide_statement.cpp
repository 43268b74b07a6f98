// The wide entry points of cursor names.
#include "entry/entry.h"

#include "core/diagnostics.h"
#include "statements/lifecycle.h"
#include "statements/statement.h"
#include "wide/wide_text.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLSetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursor) {
    return ApiCallWith<Statement>(
        hstmt, [&] { return WideArg(szCursor, cbCursor); },
        [&](const WideArg&) { TraceLine('A', 2, "SQLSetCursorNameW: hstmt=0x%08lx", Hex(hstmt)); },
        [&](Statement& stmt, const WideArg& name) {
            if (SQLRETURN rc = name.Check(stmt))
                return rc;
            // The UTF-8 can outgrow a SQLSMALLINT: 20000 characters of three bytes each make
            // 60000. ShortLength() then gives SQL_NTS, which works because Convert ends the text
            // with a NUL.
            return SetCursorName(stmt, name.Text(), name.ShortLength());
        });
}

SQLRETURN SQLGetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor) {
    return ApiCall<Statement>(hstmt, Entry("SQLGetCursorNameW: hstmt=0x%08lx", Hex(hstmt)), [&](Statement& stmt) {
        NarrowOut name;
        if (!name.Ok())
            return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        // The narrow buffer is always offered whole, so a short szCursor is detected by
        // FinishWideText, which counts cbCursorMax in characters and reports the name's full
        // length.
        SQLRETURN rc = GetCursorName(stmt, name.Buffer(), name.kSize, name.Length());
        return FinishWideText(stmt, rc, name, szCursor, cbCursorMax, pcbCursor, LengthUnit::Characters);
    });
}

}  // extern "C"
