// The frame of the exported functions that have no handle: ConfigDSN and
// ConfigDSNW, which the installer calls, and the procedures of the setup and
// login dialogs. Each runs under the dialog lock; what its work throws
// (core/call_boundary.h) ends the call with its failure instead of
// unwinding into the installer or the driver manager.
#pragma once

#include <mutex>

#include <odbcinst.h>

#include "core/call_boundary.h"
#include "platform/dialog_model.h"

namespace vordo {

// failed: what the function returns when the work throws (a dialog
// procedure's 0, a message it did not handle).
template <class R, class Work>
R DialogCall(R failed, Work&& work) {
    R result = failed;
    Catching([&] {
        std::lock_guard<std::recursive_mutex> guard(DialogMutex());
        result = work();
    });
    return result;
}

// Posts the installer error of what a setup call threw, which the installer's
// SQLInstallerError reads as an application reads a handle's records.
void PostThrown(Thrown thrown);

// ConfigDSN's frame: 0 (FALSE) when the work fails or throws, and then also the
// installer error.
template <class Work>
BOOL SetupCall(Work&& work) {
    BOOL result = 0;
    Thrown thrown = Catching([&] {
        std::lock_guard<std::recursive_mutex> guard(DialogMutex());
        result = work() ? 1 : 0;
    });
    if (thrown != Thrown::Nothing)
        PostThrown(thrown);
    return result;
}

}  // namespace vordo
