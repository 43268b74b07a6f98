// What PostgreSQL reports of itself (its version, default isolation and
// keywords), and the types it gives a prepared statement's parameters.
#include <cstdio>
#include <cstring>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_types.h"

namespace vordad {

namespace {

// The fixed limits of a server built as distributed: names of 63 bytes,
// 1600 columns a table, 1664 target list entries, 32 index columns.
constexpr uint16_t kNameLength = 63;
constexpr uint16_t kColumnsInTable = 1600;
constexpr uint16_t kColumnsInSelect = 1664;
constexpr uint16_t kColumnsInIndex = 32;

int32_t IsolationLevel(const char* text) {
    if (strcmp(text, "read uncommitted") == 0)
        return 1;
    if (strcmp(text, "repeatable read") == 0)
        return 4;
    if (strcmp(text, "serializable") == 0)
        return 8;
    return 2;
}

}  // namespace

bool PgConnection::Facts(EngineFacts& out, ServerError& error) {
    link_.Quiesce();
    out.name = "PostgreSQL";
    int n = PQserverVersion(link_.Handle());
    char version[96];
    // From version 10 on the number is major * 10000 + minor; before,
    // major * 10000 + second * 100 + minor.
    bool modern = n >= 100000;
    snprintf(version, sizeof version, "%02d.%02d.%04d", n / 10000, modern ? 0 : n / 100 % 100,
             modern ? n % 10000 : n % 100);
    out.version = version;
    out.isolations = 1 | 2 | 4 | 8;
    out.identifierLength = kNameLength;
    out.procedures = true;
    out.columnsInTable = kColumnsInTable;
    out.columnsInSelect = kColumnsInSelect;
    out.columnsInIndex = kColumnsInIndex;
    out.describesParameters = true;
    PGresult* r = Query("SELECT pg_catalog.current_setting('default_transaction_isolation')", {}, error);
    if (!r)
        return false;
    if (PQntuples(r) == 1)
        out.defaultIsolation = IsolationLevel(PQgetvalue(r, 0, 0));
    PQclear(r);
    r = Query("SELECT pg_catalog.upper(word) FROM pg_catalog.pg_get_keywords() WHERE catcode <> 'U' ORDER BY word", {},
              error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row)
        out.keywords.push_back(PQgetvalue(r, row, 0));
    PQclear(r);
    return true;
}

bool PgStatement::ParameterType(unsigned number, ColumnType& type) {
    if (number == 0 || number > prepared_.parameterTypes.size())
        return false;
    Oid oid = prepared_.parameterTypes[number - 1];
    // A marker PostgreSQL could give no type of its own is left to the
    // client's default.
    if (oid == kPgUnknown || oid == 0)
        return false;
    DescribePgType(oid, -1, type);
    return true;
}

}  // namespace vordad
