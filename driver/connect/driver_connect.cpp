/*
 * Carries out the two connects that take a connection string. Both read the input into the
 * Connection through TakeConnectionString, check for gaps, build the completed string and only
 * then log in through Connect. They differ over gaps: DriverConnect refuses or opens a dialog,
 * while BrowseConnect returns a request for the next attribute with SQL_NEED_DATA and expects
 * another call. The input, the output and the password copy sit in SecretText, which wipes them on
 * each way out.
 */
#include "connect/driver_connect.h"

#include <cstdio>
#include <cstring>

#include "connect/connect.h"
#include "connect/connect_dialogs.h"
#include "connect/connection.h"
#include "connect/connection_string.h"
#include "core/api_frame.h"
#include "platform/dialog_model.h"

namespace vordo {

namespace {

// A String holding a secret, wiped when done.
class SecretText {
public:
    // Runs before text_ is destroyed, so the wipe reaches the text while the String still holds
    // it, also on an early return.
    ~SecretText() { WipeText(text_); }
    String& Get() { return text_; }

private:
    String text_;
};

// The steps both functions begin with. The caller holds the input in a
// SecretText: it may carry the password.
SQLRETURN TakeConnectionString(Connection& conn, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, String& in) {
    // Refused before any field is touched, so an open connection keeps its settings.
    if (conn.connected)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kAlreadyConnected);
    if (!in.SetString(reinterpret_cast<const char*>(szConnStrIn), cbConnStrIn))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    // The order matters: ApplyDataSource may reset the fields, and keywords applied before it
    // would be lost.
    SQLRETURN rc = ApplyDataSource(conn, in.Text());
    if (rc == SQL_SUCCESS)
        rc = ApplyKeywords(conn, in.Text());
    return rc;
}

// Turns the check into a return code, pushing the record of the first gap only.
SQLRETURN RefuseIncomplete(Connection& conn) {
    AttributeCheck check = CheckConnectAttributes(conn);
    if (check.missingClass == ATTRIBUTES_COMPLETE)
        return SQL_SUCCESS;
    return VORDO_PUSH(conn, SQL_ERROR, *check.record);
}

// Gives the login its own copy of the password, wiped on return; conn.password itself stays as it
// is.
SQLRETURN Connect(Connection& conn) {
    SecretText password;
    if (!conn.userName.SetString(conn.user) || !password.Get().SetString(conn.password))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    return ConnectToServer(conn, password.Get());
}

// The input string as the trace shows it.
void MaskInput(SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, char* out, size_t size) {
    if (!szConnStrIn)
        snprintf(out, size, "%s", "<null>");
    else
        MaskConnectionString(reinterpret_cast<const char*>(szConnStrIn), cbConnStrIn, out, size);
}

}  // namespace

void TraceDriverConnectEntry(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                             SQLUSMALLINT fDriverCompletion) {
    if (!TraceOn('A', 2))
        return;
    // A longer string is cut to this size in the trace.
    char masked[1024];
    MaskInput(szConnStrIn, cbConnStrIn, masked, sizeof masked);
    TraceLine('A', 2,
              "SQLDriverConnect: hdbc=0x%08lx\n             szConnStrIn=[%s]\n             fDriverCompletion=%u",
              Hex(hdbc), masked, static_cast<unsigned>(fDriverCompletion));
}

void TraceBrowseConnectEntry(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn) {
    if (!TraceOn('A', 2))
        return;
    char masked[1024];
    MaskInput(szConnStrIn, cbConnStrIn, masked, sizeof masked);
    TraceLine('A', 2, "SQLDriverConnect: hdbc=0x%08lx\n             szConnStrIn=[%s]\n", Hex(hdbc), masked);
}

SQLRETURN DriverConnect(Connection& conn, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                        SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                        SQLUSMALLINT fDriverCompletion) {
    SecretText input;
    String& in = input.Get();
    SQLRETURN rc = TakeConnectionString(conn, szConnStrIn, cbConnStrIn, in);
    if (rc != SQL_SUCCESS)
        return rc;

    const bool completing =
        fDriverCompletion == SQL_DRIVER_COMPLETE || fDriverCompletion == SQL_DRIVER_COMPLETE_REQUIRED;
    const bool prompting = fDriverCompletion == SQL_DRIVER_PROMPT;
    if (!completing && !prompting) {
        // SQL_DRIVER_NOPROMPT (and any value the driver manager let through).
        rc = RefuseIncomplete(conn);
        if (rc != SQL_SUCCESS)
            return rc;
    } else {
        bool failed = false;
        // When completing, only a missing address opens the connect dialog; a missing login alone
        // goes to the login dialog below. Prompting opens it even when nothing is missing.
        if (prompting || CheckConnectAttributes(conn).missingClass == ATTRIBUTE_ADDRESS) {
            // A false result covers both an error and a dialog the user cancelled; failed tells
            // them apart, and a cancel is SQL_NO_DATA_FOUND.
            if (!RunLoginDialog(conn, DIALOG_CONNECT, hwnd, &failed))
                return failed ? SQL_ERROR : SQL_NO_DATA_FOUND;
            // This covers the login as well, so whatever the connect dialog leaves open is refused
            // here and the login dialog never follows it.
            if ((rc = RefuseIncomplete(conn)) != SQL_SUCCESS)
                return rc;
        }
        // The same two conditions CheckConnectAttributes reports as ATTRIBUTE_LOGIN; the two
        // places have to agree.
        if (!conn.user[0] || (conn.askPassword && !conn.password[0])) {
            if (!RunLoginDialog(conn, DIALOG_LOGIN, hwnd, &failed))
                return failed ? SQL_ERROR : SQL_NO_DATA_FOUND;
            if ((rc = RefuseIncomplete(conn)) != SQL_SUCCESS)
                return rc;
        }
    }

    // Built first: running out of memory afterwards would report an open
    // connection as a failure.
    SecretText output;
    String& out = output.Get();
    if (!BuildOutputString(conn, out))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    rc = Connect(conn);
    // Connected with warnings (a host of the list passed over, an option
    // not applied) is connected: the string is returned all the same.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return rc;
    return ReturnConnectionString(conn, out, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, rc);
}

// Each call adds to the fields conn already holds. If "DSN=sales" names a section with no entries,
// the service and user get defaults and the first call answers "Server=?" with SQL_NEED_DATA. A
// second call with "Server=db1" skips the data source step, fills the server and connects.
SQLRETURN BrowseConnect(Connection& conn, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                        SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut) {
    SecretText input;
    String& in = input.Get();
    SQLRETURN rc = TakeConnectionString(conn, szConnStrIn, cbConnStrIn, in);
    if (rc != SQL_SUCCESS)
        return rc;
    SecretText output;
    String& out = output.Get();
    AttributeCheck check = CheckConnectAttributes(conn);
    if (check.missingClass != ATTRIBUTES_COMPLETE) {
        if (!out.SetString(check.browseRequest))
            return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
        return ReturnConnectionString(conn, out, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, SQL_NEED_DATA);
    }
    if (!BuildOutputString(conn, out))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    rc = Connect(conn);
    if (rc != SQL_ERROR)
        rc = ReturnConnectionString(conn, out, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, rc);
    return rc;
}

}  // namespace vordo
