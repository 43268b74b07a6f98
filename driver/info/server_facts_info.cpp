/*
 * Answers an information item from the facts a server reports. The first item marked fromServer on
 * a connected connection with the extension makes Load request the whole list; later items are
 * looked up in conn.facts. found tells the caller whether to use the fact or the row's own value.
 */
#include "info/server_facts_info.h"

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "exchange/exchange.h"
#include "info/info_items.h"
#include "wire/messages.h"

namespace vordo {

namespace {

bool SameClass(InfoClass infoClass, FactType type) {
    switch (infoClass) {
    case InfoClass::Int16: return type == FactType::Int16;
    case InfoClass::Int32: return type == FactType::Int32;
    case InfoClass::Text: return type == FactType::Text;
    case InfoClass::Handle: return false;
    }
    return false;
}

SQLRETURN Load(Connection& conn) {
    ServerFactsRequest request;
    if (request.ConstructionFailed() || !request.serverFacts())
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    int status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, conn.transport);
    SQLRETURN mapped = MapOutcome(conn, request, rc, status);
    if (mapped != SQL_SUCCESS && mapped != SQL_SUCCESS_WITH_INFO)
        return mapped;
    // A list that is not well formed is none at all: every item keeps the
    // driver's own value.
    const LongStringElement& facts = *request.serverFacts();
    if (!conn.facts.Take(facts.Text(), facts.Length()))
        conn.facts.MarkLoaded();
    // A success with info becomes plain success, because ServerFactOf and GetInfo stop at anything
    // but SQL_SUCCESS.
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN ServerFactOf(Connection& conn, const InfoItem& item, FactView& fact, bool& found) {
    found = false;
    if (!item.fromServer || !conn.extensions.serverFacts || !conn.connected)
        return SQL_SUCCESS;
    if (!conn.facts.Loaded()) {
        SQLRETURN rc = Load(conn);
        if (rc != SQL_SUCCESS)
            return rc;
    }
    // fact may be filled although found is false, as when a 4-byte fact meets a 2-byte row; read
    // it only when found is true.
    found = conn.facts.Find(item.number, fact) && SameClass(item.infoClass, fact.type);
    return SQL_SUCCESS;
}

}  // namespace vordo
