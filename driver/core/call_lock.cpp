/*
 * The lock's destructor needs HandleObject complete to delete unlinkedOwner.
 */
#include "core/call_lock.h"

#include "core/error_data.h"

namespace vordo {

CallLock::CallLock() = default;
CallLock::~CallLock() = default;

}  // namespace vordo
