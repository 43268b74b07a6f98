/*
 * Runs the ODBC catalog calls through one shared path, driven by a table that gives each call its
 * request code and diagnostics. RunCatalog copies the text arguments, refuses calls without a
 * code, then builds the request, fills its text and enumerated elements, sends it and turns the
 * reply into the statement's result columns. Failures are recorded on the statement and end the
 * call before anything is sent, except those of the exchange itself and of describing its result.
 */
#include "statements/catalog.h"

#include <memory>

#include "core/diagnostics.h"
#include "core/string.h"
#include "core/trace.h"
#include "protocol/messages.h"
#include "statements/lifecycle.h"
#include "statements/result_columns.h"
#include "statements/statement.h"

namespace vordo {

namespace {

// Bounds both the copied arguments and the memory table, so the two can be indexed alike;
// SQLForeignKeys takes six texts.
constexpr int kMaxTexts = 6;

// An entry with code 0 must have notImplemented set, since RunCatalog dereferences it without a
// check.
struct CallSpec {
    uint16_t code;  // 0: the driver does not provide the call
    const Diag* notImplemented;
    // The text record for running out of memory, per argument (null: the usual one).
    const Diag* memory[kMaxTexts];
};

// Entries left out of a memory list are null, which selects diag::kMemory. For Tables only
// argument 3, the fourth, has its own record.
const CallSpec& Spec(CatalogCall call) {
    static const CallSpec kTables{
        TablesRequest::kCode, nullptr, {nullptr, nullptr, nullptr, &diag::kMemoryAllocationn}};
    static const CallSpec kColumns{
        ColumnsRequest::kCode, nullptr, {nullptr, nullptr, nullptr, &diag::kMemoryAllcoation}};
    static const CallSpec kStatistics{StatisticsRequest::kCode, nullptr, {}};
    static const CallSpec kTablePrivileges{TablePrivilegesRequest::kCode, nullptr, {}};
    static const CallSpec kSpecialColumns{SpecialColumnsRequest::kCode, nullptr, {}};
    static const CallSpec kColumnPrivileges{0, &diag::kColumnPrivilegesNotImplemented, {&diag::kMemoryAllcoation}};
    static const CallSpec kPrimaryKeys{0, &diag::kPrimaryKeysNotImplemented, {}};
    static const CallSpec kForeignKeys{0, &diag::kForeignKeysNotImplemented, {}};
    static const CallSpec kProcedures{0, &diag::kProceduresNotImplemented, {}};
    static const CallSpec kProcedureColumns{0, &diag::kProcedureColumnsNotImplemented, {}};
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
    // An element the request lacks is skipped, so Find must be given ids of enumerated elements
    // only: the cast is unchecked.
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

// The text elements in the order of the arguments.
constexpr Eid kTextElements[][4] = {
    {Eid::tableQualifier, Eid::tableOwner, Eid::tableName, Eid::tableType},   // Tables
    {Eid::tableQualifier, Eid::tableOwner, Eid::tableName, Eid::columnName},  // Columns
};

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
        // Copying comes before the check for a provided call, so running out of memory on argument
        // 0 of ColumnPrivileges reports its memory record, not the one for a call not implemented.
        if (!values[i].SetString(reinterpret_cast<const char*>(texts[i].text), texts[i].length))
            return static_cast<SQLRETURN>(
                VORDO_PUSH(stmt, SQL_ERROR, entry.memory[i] ? *entry.memory[i] : diag::kMemory));
    }
    // Returns before the result columns are deleted, so an unsupported call leaves the statement's
    // earlier columns in place.
    if (!entry.code)
        return static_cast<SQLRETURN>(VORDO_PUSH(stmt, SQL_ERROR, *entry.notImplemented));

    std::unique_ptr<CQMessage> request(CreateMessage(entry.code));
    stmt.resultColumns.DeleteAll();
    if (!request)
        return static_cast<SQLRETURN>(VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory));
    if (!request->ConstructionFailed()) {
        // The rows differ only in the fourth element. A call with three texts, such as Statistics
        // with count 3, uses just the qualifier, owner and name of row 0.
        const Eid* elements = kTextElements[call == CatalogCall::Columns ? 1 : 0];
        for (int i = 0; i < count && i < 4; ++i) {
            auto* e = static_cast<StringElement*>(request->Find(elements[i]));
            // The element can refuse a text that the plain copy accepted, so its length is asked
            // about to tell a too long argument from lack of memory.
            if (e && !e->value.SetString(values[i]))
                return static_cast<SQLRETURN>(
                    VORDO_PUSH(stmt, SQL_ERROR, e->value.TooLong() ? diag::kCatalogArgumentTooLong : diag::kMemory));
        }
        SetNumbers(call, *request, numbers);
    }
    SQLRETURN rc = StatementExchange(stmt, *request);
    // The description belongs to the request, which must therefore live until DescribeResult has
    // returned.
    return DescribeResult(stmt, rc, request->resultSetDescription());
}

}  // namespace vordo
