#include "connect/connection_options.h"

#include <cstring>
#include <memory>
#include <sqlext.h>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "base/trace.h"
#include "exchange/exchange.h"
#include "wire/messages.h"
#include "exchange/option_requests.h"
#include "exchange/outcome.h"

namespace vordo {

namespace {

SQLRETURN Exchange(Connection& conn, CQMessage& request) {
    int status = STATUS_INTERNAL;
    int32_t rc = vordo::Exchange(request, status, conn.transport);
    return MapOutcome(conn, request, rc, status);
}

// A connection option that the server applies: one request, one value.
template <class Request>
SQLRETURN SendConnectionOption(Connection& conn, Eid element, uint32_t value) {
    Request request;
    // The cast is unchecked: element must name an EnumeratedElement of this Request. If Find
    // returns null, the request goes out with the value it was built with.
    if (auto* e = static_cast<EnumeratedElement*>(request.Find(element)))
        e->value = static_cast<int32_t>(value);
    return Exchange(conn, request);
}

SQLRETURN Changed(Connection& conn) { return VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kOptionValueChanged); }

// The default of a statement option: sent with statement id 0, then
// recorded as the value statements allocated later run with. A refused
// value is not recorded; cursors are forward-only and read-only whatever
// the server accepts; the wire carries 32 bits.
SQLRETURN SetStatementDefault(Connection& conn, SQLUSMALLINT option, SQLULEN vParam) {
    bool wide = option == SQL_MAX_LENGTH || option == SQL_MAX_ROWS || option == SQL_ROWSET_SIZE;
    uint32_t value = wide && vParam > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(vParam);
    std::unique_ptr<CQMessage> request(CreateOptionRequest(option, value));
    if (!request)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    request->SetStatementId(0);
    SQLRETURN rc = Exchange(conn, *request);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return rc;
    uint32_t used = value;
    switch (option) {
    case SQL_MAX_ROWS: conn.maxRows = value; break;
    case SQL_NOSCAN: conn.noscan = value; break;
    case SQL_MAX_LENGTH: conn.maxLength = value; break;
    case SQL_CURSOR_TYPE: conn.cursorType = used = SQL_CURSOR_FORWARD_ONLY; break;
    case SQL_CONCURRENCY: conn.concurrency = used = SQL_CONCUR_READ_ONLY; break;
    case SQL_ROWSET_SIZE: conn.rowsetSize = value; break;
    case SQL_RETRIEVE_DATA: conn.retrieveData = value; break;
    case SQL_USE_BOOKMARKS: conn.useBookmarks = value; break;
    }
    if (rc == SQL_SUCCESS && (used != value || value != vParam))
        return Changed(conn);
    return rc;
}

// Bits of Connection::setOptions, one per option so that they combine: access mode and isolation
// together give 5.
constexpr uint8_t kSetAccessMode = 1;
constexpr uint8_t kSetAutocommit = 2;
constexpr uint8_t kSetIsolation = 4;

// Records a server-applied option; false for the others.
bool Record(Connection& conn, SQLUSMALLINT option, uint32_t value) {
    switch (option) {
    case SQL_ACCESS_MODE:
        conn.accessMode = value;
        conn.setOptions |= kSetAccessMode;
        return true;
    case SQL_AUTOCOMMIT:
        conn.autocommit = value;
        conn.setOptions |= kSetAutocommit;
        return true;
    case SQL_TXN_ISOLATION:
        conn.txnIsolation = value;
        conn.setOptions |= kSetIsolation;
        return true;
    // Nothing is changed here, and SetConnectOption relies on the false to go on to its other
    // checks before a connect.
    default: return false;
    }
}

}  // namespace

// ConnectToServer returns this result as its own once the login has succeeded. Each marked option
// is sent even if an earlier one failed, and a failure only lowers the result to
// SQL_SUCCESS_WITH_INFO, so the connection stays open. Options never set are not sent, which
// leaves the server's defaults in place.
SQLRETURN ApplySetOptions(Connection& conn) {
    uint8_t set = conn.setOptions;
    SQLRETURN result = SQL_SUCCESS;
    auto send = [&](SQLRETURN rc) {
        if (rc != SQL_SUCCESS)
            result = SQL_SUCCESS_WITH_INFO;
    };
    if (set & kSetAccessMode)
        send(SendConnectionOption<AccessModeRequest>(conn, Eid::accessMode, conn.accessMode));
    if (set & kSetAutocommit)
        send(SendConnectionOption<AutocommitRequest>(conn, Eid::autocommitMode, conn.autocommit));
    if (set & kSetIsolation)
        send(SendConnectionOption<TxnIsolationRequest>(conn, Eid::transactionIsolationLevel, conn.txnIsolation));
    return result;
}

SQLRETURN SetConnectOption(Connection& conn, SQLUSMALLINT option, SQLULEN vParam) {
    uint32_t value = static_cast<uint32_t>(vParam);
    if (!conn.connected) {
        // Recorded and sent once connected: the driver manager replays the
        // options set before a connect and ignores their outcome, so a
        // refusal would lose them silently (manual commit asked for,
        // autocommit given).
        if (Record(conn, option, value))
            return SQL_SUCCESS;
        if (option != SQL_LOGIN_TIMEOUT)
            return VORDO_PUSH(conn, SQL_ERROR, diag::kConnectionNotOpen);
        conn.loginTimeout = value;
        return SQL_SUCCESS;
    }
    switch (option) {
    case SQL_ACCESS_MODE:
        Record(conn, option, value);
        return SendConnectionOption<AccessModeRequest>(conn, Eid::accessMode, value);
    case SQL_AUTOCOMMIT:
        Record(conn, option, value);
        return SendConnectionOption<AutocommitRequest>(conn, Eid::autocommitMode, value);
    case SQL_TXN_ISOLATION:
        Record(conn, option, value);
        return SendConnectionOption<TxnIsolationRequest>(conn, Eid::transactionIsolationLevel, value);
    case SQL_LOGIN_TIMEOUT:
    case SQL_OPT_TRACE:
    case SQL_OPT_TRACEFILE:
    case SQL_ODBC_CURSORS: return SQL_SUCCESS;
    // Defaults of statement options that the driver itself applies.
    case SQL_ASYNC_ENABLE: return vParam != SQL_ASYNC_ENABLE_OFF ? Changed(conn) : SQL_SUCCESS;
    case SQL_BIND_TYPE: conn.bindType = vParam; return SQL_SUCCESS;
    case SQL_TRANSLATE_DLL:
    case SQL_TRANSLATE_OPTION: return VORDO_PUSH(conn, SQL_ERROR, diag::kTranslateDll);
    case SQL_CURRENT_QUALIFIER:
        // The value is a pointer to the text, carried in the integer.
        if (!conn.currentQualifier.SetString(reinterpret_cast<const char*>(vParam)))
            return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
        return SQL_SUCCESS;
    case SQL_QUIET_MODE: conn.quietMode = static_cast<uintptr_t>(vParam); return SQL_SUCCESS;
    case SQL_PACKET_SIZE: return VORDO_PUSH(conn, SQL_ERROR, diag::kPacketSize);
    // A server without query-timeout does not end a statement that runs
    // too long; with it, statements allocated later take the value.
    case SQL_QUERY_TIMEOUT:
        conn.queryTimeout = conn.extensions.queryTimeout ? value : 0;
        return vParam && !conn.extensions.queryTimeout ? Changed(conn) : SQL_SUCCESS;
    case SQL_KEYSET_SIZE: return VORDO_PUSH(conn, SQL_ERROR, diag::kKeysetCursors);
    case SQL_SIMULATE_CURSOR: return VORDO_PUSH(conn, SQL_ERROR, diag::kSimulatedCursors);
    default:
        if (OptionHasRequest(option))
            return SetStatementDefault(conn, option, vParam);
        return VORDO_PUSH(conn, SQL_ERROR, diag::kDriverNotCapable);
    }
}

SQLRETURN GetConnectOption(Connection& conn, SQLUSMALLINT option, SQLPOINTER pvParam) {
    auto put32 = [&](uint32_t v) {
        if (pvParam)
            memcpy(pvParam, &v, sizeof v);
        return SQL_SUCCESS;
    };
    switch (option) {
    case SQL_ACCESS_MODE: return put32(conn.accessMode);
    case SQL_AUTOCOMMIT: return put32(conn.autocommit);
    case SQL_LOGIN_TIMEOUT: return put32(conn.loginTimeout);
    case SQL_TXN_ISOLATION: return put32(conn.txnIsolation);
    case SQL_QUIET_MODE: {
        // A window handle: pointer-wide, or a 64-bit handle would be cut.
        SQLULEN handle = conn.quietMode;
        if (pvParam)
            memcpy(pvParam, &handle, sizeof handle);
        return SQL_SUCCESS;
    }
    case SQL_CURRENT_QUALIFIER:
        if (pvParam)
            memcpy(pvParam, conn.currentQualifier.Text(), conn.currentQualifier.Length() + 1);
        return SQL_SUCCESS;
    case SQL_TRANSLATE_DLL:
    case SQL_TRANSLATE_OPTION: return VORDO_PUSH(conn, SQL_ERROR, diag::kTranslateDll);
    case SQL_PACKET_SIZE: return VORDO_PUSH(conn, SQL_ERROR, diag::kPacketSize);
    default: return SQL_SUCCESS;
    }
}

// Sends type unchanged in a single request. The connection's recorded options, autocommit among
// them, are not touched.
SQLRETURN Transact(Connection& conn, SQLUSMALLINT type) {
    TraceLine('P', 2, "Connection::Transact: tType=%u", type);
    TransactRequest request;
    if (EnumeratedElement* e = request.transactionType())
        e->value = type;
    return Exchange(conn, request);
}

}  // namespace vordo
