/*
 * Turns a connection string into the fields of a Connection, and those fields back into a string.
 * ApplyDataSource comes first and fills the fields from odbc.ini; ApplyKeywords then lays the
 * string's own values over them, both reading through GetConnectionValue. CheckConnectAttributes
 * judges the result, and BuildOutputString writes it out, bracing values in the form the parser
 * strips again. The Connection keeps its fields between calls, so a browse can supply them a few
 * at a time. Strings built here may hold the password, hence MaskConnectionString for the trace
 * and WipeText afterwards.
 */
#include "connect/connection_string.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include <odbcinst.h>
#include <sqlext.h>

#include "connect/connection.h"
#include "connect/setting_keys.h"
#include "core/text_copy.h"
#include "base/trace.h"

namespace vordo {

namespace {

// The test for the start of the text comes first, so p[-1] is never read before the buffer. "UID"
// is thus not found inside "MYUID=x". The cast matters because isalnum is undefined for negative
// char values.
bool AtKeywordStart(const char* text, const char* p) {
    return p == text || !isalnum(static_cast<unsigned char>(p[-1]));
}

// Cuts text that does not fit. size must be at least 1, as size - 1 would wrap at zero.
void CopyText(char* out, size_t size, const char* text) {
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

void ReadDataSourceKey(const char* dsn, const char* key, const char* defaultValue, char* out, int size) {
    SQLGetPrivateProfileString(dsn, key, defaultValue, out, size, "odbc.ini");
    out[size - 1] = '\0';
}

// A value runs to the next ";"; one in braces may hold ";" and runs to the
// "}" before a ";" or the end, so that a password can contain any character.
size_t ValueLength(const char* value) {
    if (value[0] == '{') {
        // In "{a;b};UID=x" the "}" at index 4 is followed by ";", so the length is 5, both braces
        // included. A "}" followed by other text belongs to the value and the search goes on.
        for (const char* q = strchr(value + 1, '}'); q; q = strchr(q + 1, '}'))
            if (q[1] == ';' || q[1] == '\0')
                return static_cast<size_t>(q + 1 - value);
    }
    // Also reached by an opening brace that is never closed: such a value ends at the first ";"
    // like a plain one.
    const char* end = strchr(value, ';');
    return end ? static_cast<size_t>(end - value) : strlen(value);
}

// A value the string parser would not read back whole goes in braces.
bool NeedsBraces(const char* value) { return strchr(value, ';') || value[0] == '{'; }

}  // namespace

int GetConnectionValue(const char* connStr, const char* keyword, char* buffer, size_t size) {
    if (!connStr || !keyword || !*keyword || !buffer || size == 0)
        return -1;
    size_t keyLength = strlen(keyword);
    for (const char* p = strstr(connStr, keyword); p; p = strstr(p + 1, keyword)) {
        // Skips longer names: for "Server", the hit in "ServerDSN=x" has "D" where "=" must be.
        // p[keyLength] is at worst the terminator, so the read stays in bounds.
        if (!AtKeywordStart(connStr, p) || p[keyLength] != '=')
            continue;
        const char* value = p + keyLength + 1;
        size_t n = ValueLength(value);
        // ValueLength counts the braces: "{a;b}" arrives as 5, drops "{" for 4 and "}" for 3,
        // leaving "a;b". A value of one character is kept as it is.
        if (n > 1) {
            if (value[0] == '{') {
                ++value;
                --n;
            }
            if (n > 0 && value[n - 1] == '}')
                --n;
        }
        return static_cast<int>(CopyTextOut(value, n, buffer, static_cast<SQLLEN>(size)).written);
    }
    return -1;
}

SQLRETURN ApplyDataSource(Connection& conn, const char* connStr) {
    // A data source already taken keeps its fields, so that a later browse call adds to what
    // earlier calls gathered instead of resetting it.
    if (!conn.dataSource.Empty())
        return SQL_SUCCESS;
    // These defaults also serve a string without DSN, which returns below with no data source set.
    // The password is cleared over its whole field, not just ended at the first byte.
    conn.driverName[0] = '\0';
    conn.server[0] = '\0';
    ForgetSettingKeys(conn);
    CopyText(conn.service, sizeof conn.service, "vordodbc");
    CopyText(conn.user, sizeof conn.user, "public");
    memset(conn.password, 0, sizeof conn.password);

    // Names as long as the driver manager allows; one longer is refused
    // rather than cut into the name of another data source.
    char dsn[SQL_MAX_DSN_LENGTH + 2];
    // The buffer holds one character more than allowed, so that an overlong name still shows: with
    // the limit of 32, a name of 40 is cut to 33 and refused.
    int length = GetConnectionValue(connStr, "DSN", dsn, sizeof dsn);
    if (length < 0)
        return SQL_SUCCESS;
    if (length > SQL_MAX_DSN_LENGTH)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kDataSourceNameTooLong);
    if (!conn.dataSource.SetString(dsn) || !conn.serverDataSource.SetString(dsn)) {
        conn.dataSource.Clear();  // else a retry would take the data source as read
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    }
    const char* name = conn.dataSource.Text();
    if (!*name)
        return SQL_SUCCESS;
    ReadDataSourceKey(name, "Server", "", conn.server, sizeof conn.server);
    ReadDataSourceKey(name, "Service", "vordodbc", conn.service, sizeof conn.service);
    ReadSettingKeys(conn, name, false);
    ReadDataSourceKey(name, "User", "public", conn.user, sizeof conn.user);
    char ask[16];
    ReadDataSourceKey(name, "Password", "no", ask, sizeof ask);
    conn.askPassword = strcasecmp(ask, "yes") == 0;
    return SQL_SUCCESS;
}

SQLRETURN ApplyKeywords(Connection& conn, const char* connStr) {
    // ServerDSN is looked up only when DRIVER is given. Setting dataSource here also makes the
    // next ApplyDataSource return early, so the fields survive into a later call.
    if (GetConnectionValue(connStr, "DRIVER", conn.driverName, sizeof conn.driverName) >= 0) {
        char name[256];
        if (GetConnectionValue(connStr, "ServerDSN", name, sizeof name) >= 0 &&
            (!conn.dataSource.SetString(name) || !conn.serverDataSource.SetString(name)))
            return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    }
    // An absent keyword leaves its field untouched, so the data source's value stands.
    GetConnectionValue(connStr, "Server", conn.server, sizeof conn.server);
    GetConnectionValue(connStr, "Service", conn.service, sizeof conn.service);
    ApplySettingKeywords(conn, connStr);
    // User is consulted only when UID is absent; an empty "UID=" still counts as present.
    int user = GetConnectionValue(connStr, "UID", conn.user, sizeof conn.user);
    if (user < 0)
        user = GetConnectionValue(connStr, "User", conn.user, sizeof conn.user);
    // Password carries yes or no, whether a password is required; the password itself comes in
    // PWD.
    char ask[16];
    if (GetConnectionValue(connStr, "Password", ask, sizeof ask) >= 0)
        conn.askPassword = strcasecmp(ask, "yes") == 0;
    int password = GetConnectionValue(connStr, "PWD", conn.password, sizeof conn.password);
    // The casts keep the comparison signed, so that the -1 of an absent keyword stays below the
    // limit.
    if (user > int(kMaxLoginText) || password > int(kMaxLoginText)) {
        // A cut name or password would log in as someone else or fail as
        // a wrong password: neither is kept.
        conn.user[0] = '\0';
        memset(conn.password, 0, sizeof conn.password);
        return VORDO_PUSH(conn, SQL_ERROR, diag::kLoginTextTooLongForString);
    }
    return SQL_SUCCESS;
}

// The address is checked before the login, so ATTRIBUTE_LOGIN implies a complete address.
// DriverConnect relies on this to choose its dialog.
AttributeCheck CheckConnectAttributes(const Connection& conn) {
    if (conn.dataSource.Empty())
        return {ATTRIBUTE_ADDRESS, &diag::kImMissingDataSource, conn.driverName[0] ? "ServerDSN:Database=?" : "DSN=?"};
    if (!conn.server[0])
        return {ATTRIBUTE_ADDRESS, &diag::kImMissingServer, "Server=?"};
    if (!conn.service[0])
        return {ATTRIBUTE_ADDRESS, &diag::kImMissingService, "Service=?"};
    if (!conn.user[0])
        return {ATTRIBUTE_LOGIN, &diag::kImMissingUser, "UID:User=?"};
    // An empty password is a gap only when askPassword is set; otherwise the connect goes ahead
    // without one.
    if (conn.askPassword && !conn.password[0])
        return {ATTRIBUTE_LOGIN, &diag::kImMissingPassword, "PWD:Password=?"};
    return {ATTRIBUTES_COMPLETE, nullptr, nullptr};
}

bool BuildOutputString(const Connection& conn, String& out) {
    struct Part {
        const char* text;
        bool value;  // a value, braced when it holds a separator
    };
    // The longest string takes 19 parts: 8 up to the service with DRIVER, 2 for the order, 5 for
    // the login and 4 for TLS. Further keywords need a larger array.
    Part parts[20];
    int n = 0;
    if (conn.driverName[0]) {
        parts[n++] = {"DRIVER=", false};
        parts[n++] = {conn.driverName, true};
        parts[n++] = {";ServerDSN=", false};
    } else {
        parts[n++] = {"DSN=", false};
    }
    parts[n++] = {conn.dataSource.Text(), true};
    parts[n++] = {";Server=", false};
    parts[n++] = {conn.server, true};
    parts[n++] = {";Service=", false};
    parts[n++] = {conn.service, true};
    // Only a shuffled order: the string of a list tried in order is as it
    // always was.
    if (conn.serverOrderSetting[0] && strcasecmp(conn.serverOrderSetting, "InOrder") != 0) {
        parts[n++] = {";ServerOrder=", false};
        parts[n++] = {conn.serverOrderSetting, true};
    }
    parts[n++] = {";UID=", false};
    parts[n++] = {conn.user, true};
    parts[n++] = {conn.askPassword ? ";Password=Yes" : ";Password=No", false};
    if (conn.askPassword) {
        parts[n++] = {conn.password[0] ? ";PWD=" : ";PWD=;", false};
        parts[n++] = {conn.password, true};
    }
    // Kept only when set, so that a plain connection's string is as before.
    TlsMode tls = TlsMode::kOff;
    // A setting that does not parse is left out, just as kOff is.
    if (ParseTlsMode(conn.encryptSetting, tls) && tls != TlsMode::kOff) {
        parts[n++] = {";Encrypt=", false};
        parts[n++] = {TlsModeName(tls), false};
    }
    if (conn.tlsCaFile[0]) {
        parts[n++] = {";TLSCAFile=", false};
        parts[n++] = {conn.tlsCaFile, true};
    }
    if (!out.SetString(""))
        return false;
    for (int i = 0; i < n; ++i) {
        // A password "a;b" goes out as "{a;b}", which GetConnectionValue reads back as "a;b".
        bool braced = parts[i].value && NeedsBraces(parts[i].text);
        if ((braced && !out.Concatenate("{")) || !out.Concatenate(parts[i].text) || (braced && !out.Concatenate("}")))
            return false;
    }
    return true;
}

// Works in place, so it has to run before the String is released or given other text.
void WipeText(String& text) {
    if (text.IsSet())
        memset(const_cast<char*>(text.Text()), 0, text.Length());
}

void MaskConnectionString(const char* text, long length, char* out, size_t size) {
    if (!out || size == 0)
        return;
    size_t o = 0;
    // Drops what no longer fits, keeping one byte free for the terminator written at the end.
    auto put = [&](char c) {
        if (o + 1 < size)
            out[o++] = c;
    };
    if (text) {
        size_t n = length == SQL_NTS ? strlen(text) : length > 0 ? strnlen(text, static_cast<size_t>(length)) : 0;
        for (size_t i = 0; i < n;) {
            // Ignores case, unlike GetConnectionValue, so the value after "pwd=" is hidden too,
            // although it is not taken as the password.
            if (n - i >= 4 && strncasecmp(text + i, "PWD=", 4) == 0 && AtKeywordStart(text, text + i)) {
                for (int k = 0; k < 4; ++k)
                    put(text[i++]);
                for (const char* m = kPasswordMask; *m; ++m)
                    put(*m);
                // A braced value may hold separators: it ends at "}" before ";" or the end.
                size_t end = i;
                // A brace that never closes hides the rest of the text, so a string cut inside a
                // braced password does not show its tail.
                if (text[i] == '{') {
                    while (end < n && !(text[end] == '}' && (end + 1 == n || text[end + 1] == ';')))
                        ++end;
                    if (end < n)
                        ++end;
                } else {
                    while (end < n && text[end] != ';')
                        ++end;
                }
                i = end;
                continue;
            }
            put(text[i++]);
        }
    }
    out[o] = '\0';
}

SQLRETURN ReturnConnectionString(Connection& conn, const String& result, SQLCHAR* szConnStrOut,
                                 SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLRETURN work) {
    // A browse step that still needs data must not read as connected.
    const SQLRETURN truncated = work == SQL_NEED_DATA ? SQL_NEED_DATA : SQL_SUCCESS_WITH_INFO;
    uint32_t length = result.Length();
    // Reports the full length even when the copy is cut, capped at the largest SQLSMALLINT: 40000
    // becomes 32767.
    if (pcbConnStrOut)
        *pcbConnStrOut = static_cast<SQLSMALLINT>(length > 32767 ? 32767 : length);
    // Having nowhere to put the string counts as truncation, so a clean connect returns
    // SQL_SUCCESS_WITH_INFO here.
    if (!szConnStrOut || cbConnStrOutMax <= 0) {
        TraceLine('A', 2, "szConnStrOut=<NULL>");
        VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
        return truncated;
    }
    const bool fits = !CopyTextOut(result.Text(), length, szConnStrOut, cbConnStrOutMax).truncated;
    if (TraceOn('A', 2)) {
        char masked[1024];
        MaskConnectionString(reinterpret_cast<const char*>(szConnStrOut), SQL_NTS, masked, sizeof masked);
        TraceLine('A', 2, fits ? "szConnStrOut=[%s]" : "szConnStrOut=TRUNC [%s]", masked);
    }
    if (fits)
        return work;
    VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
    return truncated;
}

}  // namespace vordo
