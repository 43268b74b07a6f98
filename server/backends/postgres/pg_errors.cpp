#include "backends/postgres/pg_errors.h"

#include <cstring>
#include <string>

namespace vordad {

namespace {

// PostgreSQL's own SQLSTATEs, the input of the mapping, and the state
// vordad reports for each. Exact states first, then whole classes (a
// prefix of two characters); first match wins.
struct StateRule {
    const char* pg;
    ServerState odbc;
};

const StateRule kFromPostgresStates[] = {
    {"42P01", States::kTableNotFound},            // undefined table
    {"42703", States::kColumnNotFound},           // undefined column
    {"42P07", States::kTableExists},              // duplicate table (and index)
    {"42701", States::kColumnExists},             // duplicate column
    {"42P02", States::kWrongNumberOfParameters},  // undefined parameter
    {"22001", States::kStringTruncated},          // string data right truncation
    {"22003", States::kNumericOutOfRange},        // numeric value out of range
    {"22012", States::kDivisionByZero},           // division by zero
    {"22007", States::kDatetimeOverflow},         // invalid datetime format
    {"22008", States::kDatetimeOverflow},         // datetime field overflow
    {"22P02", States::kErrorInAssignment},        // invalid text representation
    {"40P01", States::kSerializationFailure},     // deadlock
    {"40001", States::kSerializationFailure},     // serialization failure
    {"55P03", States::kTimeoutExpired},           // lock not available
    {"57014", States::kOperationCanceled},        // query cancelled
    {"53200", States::kMemoryAllocationFailure},  // out of memory
    {"0A000", States::kNotCapable},               // feature not supported
    {"22", States::kErrorInAssignment},           // other data exceptions
    {"23", States::kIntegrityViolation},          // integrity constraint violations
    {"25", States::kInvalidTransactionState},     // invalid transaction state
    {"28", States::kInvalidAuthorization},        // invalid authorisation
    {"3D", States::kUnableToConnect},             // invalid catalog name: no such database
    {"08", States::kCommunicationLinkFailure},    // connection exceptions
    {"40", States::kSerializationFailure},        // transaction rollback
    {"42", States::kSyntaxError},                 // syntax errors and access rules
};

std::string Trimmed(const char* s) {
    std::string t = s ? s : "";
    while (!t.empty() && (t.back() == '\n' || t.back() == ' '))
        t.pop_back();
    return t;
}

}  // namespace

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool blank = c == '\n' || c == '\t' || c == '\r';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

ServerState PgState(const char* pg) {
    if (!pg || strlen(pg) != 5)
        return States::kGeneralError;
    for (const StateRule& rule : kFromPostgresStates)
        if (strncmp(pg, rule.pg, strlen(rule.pg)) == 0)
            return rule.odbc;
    return States::kGeneralError;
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
    ServerState state = pgState                                    ? PgState(pgState)
                        : conn && PQstatus(conn) == CONNECTION_BAD ? States::kCommunicationLinkFailure
                                                                   : States::kGeneralError;
    return MakeError(state, 0, std::move(text), file, line);
}

}  // namespace vordad
