#include "statements/text_output.h"

#include <cstring>

#include "core/diagnostics.h"
#include "core/error_data.h"

namespace vordo {

SQLRETURN StoreText(HandleObject& handle, const char* text, uint32_t length, SQLPOINTER buffer, SQLLEN bufferLength,
                    SQLSMALLINT* lengthOut, SQLRETURN rc) {
    if (lengthOut)
        *lengthOut = static_cast<SQLSMALLINT>(length > INT16_MAX ? INT16_MAX : length);
    char* out = static_cast<char*>(buffer);
    if (bufferLength > 0 && static_cast<uint64_t>(length) < static_cast<uint64_t>(bufferLength)) {
        if (out) {
            memcpy(out, text, length);
            out[length] = '\0';
        }
        return rc;
    }
    if (out && bufferLength > 0) {
        memcpy(out, text, static_cast<size_t>(bufferLength) - 1);
        out[bufferLength - 1] = '\0';
    }
    return static_cast<SQLRETURN>(VORDO_PUSH(handle, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated));
}

}  // namespace vordo
