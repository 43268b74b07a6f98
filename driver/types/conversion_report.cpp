#include "types/conversion_report.h"

#include "core/diagnostics.h"
#include "types/conversion.h"

namespace vordo {

SQLRETURN ReportConversion(HandleObject& handle, int outcome) {
    switch (outcome) {
    case CONV_OK: return SQL_SUCCESS;
    case CONV_TRUNCATED: return VORDO_PUSH(handle, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
    case CONV_FRACTION: return VORDO_PUSH(handle, SQL_SUCCESS_WITH_INFO, diag::kFractionalTruncation);
    case CONV_LOST: return VORDO_PUSH(handle, SQL_ERROR, diag::kLossOfSignificance);
    case CONV_NOT_NUMBER: return VORDO_PUSH(handle, SQL_ERROR, diag::kNonNumeric);
    case CONV_NOT_DATE: return VORDO_PUSH(handle, SQL_ERROR, diag::kNotADate);
    case CONV_NOT_TIME: return VORDO_PUSH(handle, SQL_ERROR, diag::kNotATime);
    case CONV_NOT_TIMESTAMP: return VORDO_PUSH(handle, SQL_ERROR, diag::kNotATimestamp);
    case CONV_BAD_DATE: return VORDO_PUSH(handle, SQL_ERROR, diag::kCantConvertDate);
    case CONV_BAD_TIME: return VORDO_PUSH(handle, SQL_ERROR, diag::kCantConvertTime);
    default: return VORDO_PUSH(handle, SQL_ERROR, diag::kMemory);
    }
}

}  // namespace vordo
