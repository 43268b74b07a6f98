/*
 * Hands a text to the application, with its length stored before the copy so that it is there even
 * when the text is cut.
 */
#include "statements/text_output.h"

#include "core/diagnostics.h"
#include "core/error_data.h"
#include "core/text_copy.h"

namespace vordo {

SQLRETURN StoreText(HandleObject& handle, const char* text, uint32_t length, SQLPOINTER buffer, SQLLEN bufferLength,
                    SQLSMALLINT* lengthOut, SQLRETURN rc) {
    // SQLSMALLINT ends at 32767: a length of 40000 is stored as 32767.
    if (lengthOut)
        *lengthOut = static_cast<SQLSMALLINT>(length > INT16_MAX ? INT16_MAX : length);
    if (!CopyTextOut(text, length, buffer, bufferLength).truncated)
        return rc;
    return VORDO_PUSH(handle, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
}

}  // namespace vordo
