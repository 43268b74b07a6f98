#include "statements/catalog.h"

#include <memory>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "base/string.h"
#include "core/api_trace.h"
#include "wire/messages.h"
#include "statements/lifecycle.h"
#include "statements/result_columns.h"
#include "statements/statement.h"

namespace vordo {

namespace {

constexpr int kMaxTexts = 6;

using E = Eid;

struct CallSpec {
    uint16_t code;  // the base request; 0: none
    // The request of the catalogs extension, sent in place of the
    // not-implemented record on a connection that uses it; 0: none.
    uint16_t extensionCode;
    const Diag* notImplemented;
    // The text record for running out of memory, per argument (null: the usual one).
    const Diag* memory[kMaxTexts];
    // The request's text element of each argument, in argument order.
    Eid texts[kMaxTexts];
};

const CallSpec& Spec(CatalogCall call) {
    static const CallSpec kTables{TablesRequest::kCode,
                                  0,
                                  nullptr,
                                  {nullptr, nullptr, nullptr, &diag::kMemoryAllocationn},
                                  {E::tableQualifier, E::tableOwner, E::tableName, E::tableType}};
    static const CallSpec kColumns{ColumnsRequest::kCode,
                                   0,
                                   nullptr,
                                   {nullptr, nullptr, nullptr, &diag::kMemoryAllcoation},
                                   {E::tableQualifier, E::tableOwner, E::tableName, E::columnName}};
    static const CallSpec kStatistics{
        StatisticsRequest::kCode, 0, nullptr, {}, {E::tableQualifier, E::tableOwner, E::tableName}};
    static const CallSpec kTablePrivileges{
        TablePrivilegesRequest::kCode, 0, nullptr, {}, {E::tableQualifier, E::tableOwner, E::tableName}};
    static const CallSpec kSpecialColumns{
        SpecialColumnsRequest::kCode, 0, nullptr, {}, {E::tableQualifier, E::tableOwner, E::tableName}};
    static const CallSpec kColumnPrivileges{0,
                                            ColumnPrivilegesRequest::kCode,
                                            &diag::kColumnPrivilegesNotImplemented,
                                            {&diag::kMemoryAllcoation},
                                            {E::tableQualifier, E::tableOwner, E::tableName, E::columnName}};
    static const CallSpec kPrimaryKeys{0,
                                       PrimaryKeysRequest::kCode,
                                       &diag::kPrimaryKeysNotImplemented,
                                       {},
                                       {E::tableQualifier, E::tableOwner, E::tableName}};
    static const CallSpec kForeignKeys{
        0,
        ForeignKeysRequest::kCode,
        &diag::kForeignKeysNotImplemented,
        {},
        {E::tableQualifier, E::tableOwner, E::tableName, E::fkTableQualifier, E::fkTableOwner, E::fkTableName}};
    static const CallSpec kProcedures{0,
                                      ProceduresRequest::kCode,
                                      &diag::kProceduresNotImplemented,
                                      {},
                                      {E::tableQualifier, E::tableOwner, E::tableName}};
    static const CallSpec kProcedureColumns{0,
                                            ProcedureColumnsRequest::kCode,
                                            &diag::kProcedureColumnsNotImplemented,
                                            {},
                                            {E::tableQualifier, E::tableOwner, E::tableName, E::columnName}};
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

void TraceCatalogTexts(const CatalogText* texts, int count) {
    for (int i = 0; i < count; ++i)
        TraceApiArg(texts[i].name, reinterpret_cast<const char*>(texts[i].text), texts[i].length);
}

SQLRETURN RunCatalog(Statement& stmt, CatalogCall call, const CatalogText* texts, int count,
                     const CatalogNumbers& numbers) {
    const CallSpec& entry = Spec(call);
    String values[kMaxTexts];
    for (int i = 0; i < count && i < kMaxTexts; ++i) {
        if (!values[i].SetString(reinterpret_cast<const char*>(texts[i].text), texts[i].length))
            return VORDO_PUSH(stmt, SQL_ERROR, entry.memory[i] ? *entry.memory[i] : diag::kMemory);
    }
    uint16_t code = entry.code;
    if (!code && stmt.connection && stmt.connection->extensions.catalogs)
        code = entry.extensionCode;
    if (!code)
        return VORDO_PUSH(stmt, SQL_ERROR, *entry.notImplemented);

    std::unique_ptr<CQMessage> request(CreateMessage(code));
    stmt.resultColumns.DeleteAll();
    if (!request)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    if (!request->ConstructionFailed()) {
        for (int i = 0; i < count && i < kMaxTexts; ++i) {
            auto* e = static_cast<StringElement*>(request->Find(entry.texts[i]));
            if (e && !e->value.SetString(values[i]))
                return VORDO_PUSH(stmt, SQL_ERROR, e->value.TooLong() ? diag::kCatalogArgumentTooLong : diag::kMemory);
        }
        SetNumbers(call, *request, numbers);
    }
    SQLRETURN rc = StatementExchange(stmt, *request);
    return DescribeResult(stmt, rc, request->resultSetDescription());
}

}  // namespace vordo
