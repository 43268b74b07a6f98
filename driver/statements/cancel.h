// SQLCancel of a call that runs on another thread: interrupted on the
// server through the cancel extension, without waiting for the call lock
// the running call holds.
#pragma once

namespace vordo {

// True when a call of the statement is running on another thread, its
// server offers cancel, and the server took the cancel request; false
// leaves SQLCancel to do what it does without the extension.
bool CancelRunningCall(const void* hstmt);

}  // namespace vordo
