// The return code and record of a conversion's outcome, for the delivery of
// a result value.
#pragma once

#include <sql.h>

#include "core/error_data.h"

namespace vordo {

// SQL_SUCCESS for CONV_OK; otherwise the outcome's record is queued on
// handle and its return code returned (SQL_SUCCESS_WITH_INFO for the
// truncations, SQL_ERROR for the refusals; a negative outcome is memory).
SQLRETURN ReportConversion(HandleObject& handle, int outcome);

}  // namespace vordo
