/*
 * Finishes a call whose entry line or arguments threw, under the same lock and clearing as
 * ApiCall.
 */
#include "core/api_frame.h"

namespace vordo {

SQLRETURN ThrownCall(const void* handle, HandleKind kind, ClearRecords clear, Thrown thrown) {
    CallGuard guard(handle, kind);
    HandleObject* object = guard.Object();
    // Without an object there is no queue to hold the record.
    if (!object)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_INVALID_HANDLE));
    if (clear == ClearRecords::Yes)
        object->ClearErrors();
    return static_cast<SQLRETURN>(TraceReturnCode(PushThrown(*object, thrown)));
}

}  // namespace vordo
