// The driver's rule for a text into an application buffer: the full length
// to the length output; a text that does not fit is cut to the buffer less
// one byte and terminated, with "01004" and SQL_SUCCESS_WITH_INFO.
#pragma once

#include <cstdint>

#include <sql.h>

namespace vordo {

class HandleObject;

// rc: what the call returns when the text fits.
SQLRETURN StoreText(HandleObject& handle, const char* text, uint32_t length, SQLPOINTER buffer, SQLLEN bufferLength,
                    SQLSMALLINT* lengthOut, SQLRETURN rc);

}  // namespace vordo
