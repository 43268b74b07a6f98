// The information items SQLGetInfo answers: for each item its number, its
// ODBC name, the class that decides how it is copied out, and where its
// value comes from.
#pragma once

#include <cstdint>

namespace vordo {

enum class InfoClass : uint8_t {
    Int16,   // 2 bytes
    Int32,   // 4 bytes
    Text,    // characters and a NUL
    Handle,  // a pointer-wide handle: a 32-bit copy would cut a 64-bit one
};

enum class InfoSource : uint8_t {
    Constant,           // value or text of the row
    DataSource,         // the connection's dataSource
    Server,             // the connection's server field
    CurrentQualifier,   // the connection's currentQualifier
    ServerVersion,      // the version text of the connect reply
    UserName,           // the connection's userName
    ConnectionHandle,   // the connection's own handle
    EnvironmentHandle,  // the handle of the connection's environment
    ModuleHandle,       // the library's module instance
    DriverFile,         // the loaded library's file name; the row's text if unknown
    StatementHandle,    // already the driver's own: left as it is
};

struct InfoItem {
    uint16_t number;
    const char* name;  // the ODBC name, "SQL_..."
    InfoClass infoClass;
    InfoSource source;
    uint32_t value;    // constant numbers
    const char* text;  // constant texts
    // Answered from what the server reports (server-facts) when it reports
    // the item; the row's value otherwise and with any other server.
    bool fromServer = false;
};

// The row of fInfoType, or null for an item the driver does not answer.
const InfoItem* FindInfoItem(uint16_t infoType);

// The ODBC 2.0 items, then the ODBC 3 items clients ask at connect.
const InfoItem* Odbc2InfoItems(uint32_t* count);
const InfoItem* Odbc3InfoItems(uint32_t* count);

extern const char* const kKeywords;

}  // namespace vordo
