// Connection strings: extracting keyword values, filling a connection from a
// string and the data source's ODBC.INI entry, checking that everything a
// connect needs is known, and building and returning the completed string.
#pragma once

#include <cstddef>

#include <sql.h>

#include "core/diagnostics.h"
#include "base/string.h"

namespace vordo {

class Connection;

// The value of keyword (matched case-sensitively, followed by "=") copied
// into buffer, cut to size - 1 characters; its length, or -1 when the
// keyword is absent. A keyword counts only at the start of the string or
// after a character that is not a letter or digit.
int GetConnectionValue(const char* connStr, const char* keyword, char* buffer, size_t size);

// The DSN step: once per connection, resets the fields and reads the data
// source named by DSN from ODBC.INI. SQL_ERROR (with its record) when out of memory.
SQLRETURN ApplyDataSource(Connection& conn, const char* connStr);
// The keywords that override: DRIVER (then ServerDSN), Server, Service,
// the setting keys (setting_keys.h), UID or User, Password, PWD.
SQLRETURN ApplyKeywords(Connection& conn, const char* connStr);

enum AttributeClass { ATTRIBUTES_COMPLETE = 0, ATTRIBUTE_ADDRESS = 1, ATTRIBUTE_LOGIN = 2 };

struct AttributeCheck {
    int missingClass;           // AttributeClass
    const Diag* record;         // the IM007 record, null when complete
    const char* browseRequest;  // null when complete
};

// The first attribute a connect still lacks.
AttributeCheck CheckConnectAttributes(const Connection& conn);

// "DSN=...;Server=...;Service=...[;ServerOrder=Random];UID=...;Password=Yes|No[;PWD=...]".
bool BuildOutputString(const Connection& conn, String& out);

// Hands a result string to the application by the shared output rules and
// traces it with the password masked; work is the code the call produced.
SQLRETURN ReturnConnectionString(Connection& conn, const String& result, SQLCHAR* szConnStrOut,
                                 SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLRETURN work);

// Overwrites the text of a String that held a secret.
void WipeText(String& text);

// Copies text (length a count or SQL_NTS) into out with every PWD value
// replaced by the trace's password mask; out is always terminated.
void MaskConnectionString(const char* text, long length, char* out, size_t size);

}  // namespace vordo
