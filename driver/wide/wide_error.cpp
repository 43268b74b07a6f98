// SQLErrorW: the narrow SQLError's record with its state and message in
// UTF-16. The message length counts characters.
#include "entry/entry.h"

#include <cstring>

#include "core/sql_error.h"
#include "wide/wide_text.h"

using namespace vordo;

extern "C" {

// The native error is a plain integer, so ErrorCall writes it straight to the application; only
// the state and the message pass through narrow buffers.
SQLRETURN SQLErrorW(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError,
                    SQLWCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    return UnlockedCall([&]() -> SQLRETURN {
        NarrowOut message;
        // Returns the bare code, without pushing a record as the connect functions do.
        if (!message.Ok())
            return SQL_ERROR;
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = "";
        SQLRETURN rc =
            ErrorCall(henv, hdbc, hstmt, state, pfNativeError, message.Buffer(), message.kSize, message.Length());
        // Any other result, such as an invalid handle, leaves the state and message outputs alone.
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA_FOUND)
            return rc;
        if (szSqlState)
            StoreWideText(reinterpret_cast<const char*>(state), strnlen(reinterpret_cast<const char*>(state), 5),
                          szSqlState, SQL_SQLSTATE_SIZE + 1, nullptr, LengthUnit::Characters);
        // The state has been delivered by now; the message becomes an empty text of length 0.
        if (rc == SQL_NO_DATA_FOUND) {
            if (pcbErrorMsg)
                *pcbErrorMsg = 0;
            if (cbErrorMsgMax > 0 && szErrorMsg)
                *szErrorMsg = 0;
            return rc;
        }
        // A size of 0 asks for the length alone, as in SQLError.
        size_t room = cbErrorMsgMax > 0 ? size_t(cbErrorMsgMax) : 0;
        bool cut =
            StoreWideText(message.Text(), message.TextLength(), szErrorMsg, room, pcbErrorMsg, LengthUnit::Characters)
                .truncated;
        // With size 0 the cut is expected, so rc stands. A negative size also has no room, but
        // reports the cut.
        return cbErrorMsgMax != 0 && cut ? SQL_SUCCESS_WITH_INFO : rc;
    });
}

}  // extern "C"
