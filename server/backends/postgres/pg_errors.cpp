#include "backends/postgres/pg_errors.h"

#include <cstring>
#include <string>

namespace vordad {

namespace {

// Exact states first, then whole classes (a prefix of two characters);
// first match wins.
struct StateRule {
    const char* pg;
    const char* odbc;
};

const StateRule kStates[] = {
    {"42P01", "S0002"},  // undefined table
    {"42703", "S0022"},  // undefined column
    {"42P07", "S0001"},  // duplicate table (and index)
    {"42701", "S0021"},  // duplicate column
    {"42P02", "07001"},  // undefined parameter
    {"22001", "22001"},  // string data right truncation
    {"22003", "22003"},  // numeric value out of range
    {"22012", "22012"},  // division by zero
    {"22007", "22008"},  // invalid datetime format
    {"22008", "22008"},  // datetime field overflow
    {"22P02", "22005"},  // invalid text representation
    {"40P01", "40001"},  // deadlock
    {"40001", "40001"},  // serialization failure
    {"55P03", "S1T00"},  // lock not available
    {"57014", "S1008"},  // query cancelled
    {"53200", "S1001"},  // out of memory
    {"0A000", "S1C00"},  // feature not supported
    {"22", "22005"},     // other data exceptions
    {"23", "23000"},     // integrity constraint violations
    {"25", "25000"},     // invalid transaction state
    {"28", "28000"},     // invalid authorisation
    {"3D", "08001"},     // invalid catalog name: no such database
    {"08", "08S01"},     // connection exceptions
    {"40", "40001"},     // transaction rollback
    {"42", "37000"},     // syntax errors and access rules
};

std::string Trimmed(const char* s) {
    std::string t = s ? s : "";
    while (!t.empty() && (t.back() == '\n' || t.back() == ' '))
        t.pop_back();
    return t;
}

}  // namespace

const char* PgState(const char* pg) {
    if (!pg || strlen(pg) != 5)
        return "S1000";
    for (const StateRule& rule : kStates)
        if (strncmp(pg, rule.pg, strlen(rule.pg)) == 0)
            return rule.odbc;
    return "S1000";
}

ServerError PgError(const PGconn* conn, const PGresult* result, const char* file, int line) {
    const char* pgState = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string text;
    if (result && PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) {
        text = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        std::string detail = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
        if (!detail.empty())
            text += " (" + detail + ")";
    } else {
        text = Trimmed(conn ? PQerrorMessage(conn) : "");
        if (text.empty())
            text = "the PostgreSQL server gave no reason";
    }
    // Without a state of its own the failure is the connection's.
    const char* state = pgState ? PgState(pgState) : (conn && PQstatus(conn) == CONNECTION_BAD ? "08S01" : "S1000");
    return MakeError(state, 0, std::move(text), file, line);
}

}  // namespace vordad
