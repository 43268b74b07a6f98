/*
 * Sends the application's SQL text to the server in a single request and copies the translated
 * text from the reply into the caller's buffer. Local failures are pushed on the connection before
 * anything is sent. MapOutcome then turns the return code and status into a result, and the
 * reply's text is read only when that result is not SQL_ERROR.
 */
#include "statements/native_sql.h"

#include <climits>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "base/string.h"
#include "core/text_copy.h"
#include "exchange/exchange.h"
#include "wire/messages.h"

namespace vordo {

namespace {}  // namespace

SQLRETURN NativeSql(Connection& conn, const SQLCHAR* text, SQLINTEGER length, SQLCHAR* out, SQLINTEGER outMax,
                    SQLINTEGER* outLength) {
    String sql;
    if (!sql.SetString(reinterpret_cast<const char*>(text), length))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    if (!conn.extensions.nativeSql)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kNativeSqlNotImplemented);
    if (!text)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kInvalidArgument);
    NativeSqlRequest request;
    if (request.ConstructionFailed() || !request.longStatement()->Set(sql.Text(), sql.Length()))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    int status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, conn.transport);
    SQLRETURN result = MapOutcome(conn, request, rc, status);
    if (result == SQL_ERROR)
        return result;
    const LongStringElement& translated = *request.nativeStatement();
    uint32_t n = translated.Length();
    // Stored before the copy, so a caller whose buffer is too small still learns the full length.
    // A length of 3000000000 is reported as 2147483647.
    if (outLength)
        *outLength = n > INT_MAX ? INT_MAX : static_cast<SQLINTEGER>(n);
    if (out && CopyTextOut(translated.Text(), n, out, outMax).truncated)
        return VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
    return result;
}

}  // namespace vordo
