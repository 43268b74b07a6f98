// A bounded, printable copy of a string argument of an ODBC call, for entry
// trace lines that show it inside a larger format.
#pragma once

#include <cstdio>
#include <cstring>
#include <sql.h>

namespace vordo {

class ArgText {
public:
    ArgText(const SQLCHAR* text, SQLSMALLINT length) {
        if (!text) {
            snprintf(buffer_, sizeof buffer_, "<null>");
            return;
        }
        size_t n = length == SQL_NTS ? strnlen(reinterpret_cast<const char*>(text), sizeof buffer_ - 1)
                                     : (length > 0 ? static_cast<size_t>(length) : 0);
        if (n > sizeof buffer_ - 1)
            n = sizeof buffer_ - 1;
        n = strnlen(reinterpret_cast<const char*>(text), n);
        memcpy(buffer_, text, n);
        buffer_[n] = '\0';
    }
    const char* c_str() const { return buffer_; }

private:
    char buffer_[256];
};

}  // namespace vordo
