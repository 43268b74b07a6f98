/*
 * Sends the ODBC catalog functions down one path, steered by two tables: a call's signature pairs
 * its text arguments with request elements, and its spec gives the message code. RunCatalog copies
 * the texts, picks the code, builds and fills the request, exchanges it and has the result
 * described from the same request object. Which calls work depends on the connection, since some
 * have a code only under the catalogs extension.
 */
#include "statements/catalog.h"

#include <memory>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "base/string.h"
#include "core/api_trace.h"
#include "wire/messages.h"
#include "wire/null_marks.h"
#include "statements/lifecycle.h"
#include "statements/result_columns.h"
#include "statements/statement.h"

namespace vordo {

namespace {

struct CallSpec {
    uint16_t code;  // the base request; 0: none
    // The request of the catalogs extension, sent in place of the
    // not-implemented record on a connection that uses it; 0: none.
    uint16_t extensionCode;
    // Null for the calls with a base request, which do not reach the place that dereferences it.
    const Diag* notImplemented;
};

const CallSpec& Spec(CatalogCall call) {
    static const CallSpec kTables{TablesRequest::kCode, 0, nullptr};
    static const CallSpec kColumns{ColumnsRequest::kCode, 0, nullptr};
    static const CallSpec kStatistics{StatisticsRequest::kCode, 0, nullptr};
    static const CallSpec kTablePrivileges{TablePrivilegesRequest::kCode, 0, nullptr};
    static const CallSpec kSpecialColumns{SpecialColumnsRequest::kCode, 0, nullptr};
    static const CallSpec kColumnPrivileges{0, ColumnPrivilegesRequest::kCode, &diag::kColumnPrivilegesNotImplemented};
    static const CallSpec kPrimaryKeys{0, PrimaryKeysRequest::kCode, &diag::kPrimaryKeysNotImplemented};
    static const CallSpec kForeignKeys{0, ForeignKeysRequest::kCode, &diag::kForeignKeysNotImplemented};
    static const CallSpec kProcedures{0, ProceduresRequest::kCode, &diag::kProceduresNotImplemented};
    static const CallSpec kProcedureColumns{0, ProcedureColumnsRequest::kCode, &diag::kProcedureColumnsNotImplemented};
    switch (call) {
    case CatalogCall::Tables: return kTables;
    case CatalogCall::Columns: return kColumns;
    case CatalogCall::Statistics: return kStatistics;
    case CatalogCall::TablePrivileges: return kTablePrivileges;
    case CatalogCall::SpecialColumns: return kSpecialColumns;
    case CatalogCall::ColumnPrivileges: return kColumnPrivileges;
    case CatalogCall::PrimaryKeys: return kPrimaryKeys;
    case CatalogCall::ForeignKeys: return kForeignKeys;
    case CatalogCall::Procedures: return kProcedures;
    case CatalogCall::ProcedureColumns: return kProcedureColumns;
    }
    return kTables;
}

// The request's enumerated arguments, by call.
void SetNumbers(CatalogCall call, CQMessage& request, const CatalogNumbers& n) {
    // An element the request does not have is skipped. The cast requires that the ids passed below
    // name enumerated elements.
    auto set = [&](Eid id, int32_t value) {
        if (auto* e = static_cast<EnumeratedElement*>(request.Find(id)))
            e->value = value;
    };
    if (call == CatalogCall::Statistics) {
        set(Eid::indexType, n.first);
        set(Eid::accuracy, n.second);
    } else if (call == CatalogCall::SpecialColumns) {
        set(Eid::specialColumnType, n.first);
        set(Eid::specialColumnScope, n.second);
        set(Eid::nullability, n.third);
    }
}

}  // namespace

// Names and values are paired by index, so values needs one entry per text argument, in signature
// order.
void TraceCatalogTexts(CatalogCall call, const CatalogValue* values) {
    const CatalogSignature& signature = SignatureOf(call);
    for (size_t i = 0; i < signature.TextCount(); ++i)
        TraceApiArg(signature.texts[i].name, reinterpret_cast<const char*>(values[i].text), values[i].length);
}

SQLRETURN RunCatalog(Statement& stmt, CatalogCall call, const CatalogValue* values, const CatalogNumbers& numbers) {
    const CallSpec& entry = Spec(call);
    const CatalogSignature& signature = SignatureOf(call);
    const size_t count = signature.TextCount();
    String copies[kMaxCatalogTexts];
    // Copying comes before anything of the statement is changed, so a failure here leaves its
    // earlier result columns in place. The signature may name a record of its own for an argument,
    // as SQLTables does for the table type.
    for (size_t i = 0; i < count; ++i) {
        const Diag* memory = signature.texts[i].memory;
        if (!copies[i].SetString(reinterpret_cast<const char*>(values[i].text), values[i].length))
            return VORDO_PUSH(stmt, SQL_ERROR, memory ? *memory : diag::kMemory);
    }
    uint16_t code = entry.code;
    // SQLPrimaryKeys, for example, has base code 0: with the catalogs extension it takes
    // PrimaryKeysRequest::kCode, without it the code stays 0 and the not-implemented record is
    // pushed. SQLTables has a base code and skips this test.
    if (!code && stmt.connection && stmt.connection->extensions.catalogs)
        code = entry.extensionCode;
    if (!code)
        return VORDO_PUSH(stmt, SQL_ERROR, *entry.notImplemented);

    std::unique_ptr<CQMessage> request(CreateMessage(code));
    // From here on a failure leaves the statement without its earlier columns.
    stmt.resultColumns.DeleteAll();
    if (!request)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    // A request whose construction failed may lack elements, so it is not filled and goes to the
    // exchange as it is.
    if (!request->ConstructionFailed()) {
        for (size_t i = 0; i < count; ++i) {
            auto* e = static_cast<StringElement*>(request->Find(signature.texts[i].element));
            // The element's string can refuse a text for its length, which gets a different record
            // from running out of memory.
            if (e && !e->value.SetString(copies[i]))
                return VORDO_PUSH(stmt, SQL_ERROR, e->value.TooLong() ? diag::kCatalogArgumentTooLong : diag::kMemory);
        }
        SetNumbers(call, *request, numbers);
        // A null argument travels as empty text; a server that offers
        // catalog-nulls is also told which ones were null, as ODBC gives
        // null and empty different meanings.
        if (stmt.connection && stmt.connection->extensions.catalogNulls) {
            if (!AddNullMarks(*request))
                return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
            // The caller's pointers decide, because the copied texts no longer tell null from
            // empty.
            for (size_t i = 0; i < count; ++i)
                if (!values[i].text)
                    MarkNull(*request, signature.texts[i].element);
        }
    }
    SQLRETURN rc = StatementExchange(stmt, *request);
    // The description belongs to the request, which therefore has to live until this call is done.
    return DescribeResult(stmt, rc, request->resultSetDescription());
}

}  // namespace vordo
