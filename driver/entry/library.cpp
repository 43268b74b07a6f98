// Load and unload of the driver library.
#include <dlfcn.h>

#include "connect/handles.h"
#include "core/api_trace.h"
#include "core/call_boundary.h"
#include "platform/module.h"
#include "transport/host_lookup.h"

namespace {

// Called by the loader, which no exception may reach either: a load whose
// trace could not be opened goes on without it.
__attribute__((constructor)) void LibraryLoad() {
    Dl_info info;
    void* handle = nullptr;
    if (dladdr(reinterpret_cast<void*>(&LibraryLoad), &info))
        handle = info.dli_fbase;
    vordo::SetModuleInstance(handle);
    vordo::Catching([] { vordo::TraceInit(); });
}

// The trace log closes first, so objects destroyed afterwards trace nothing.
__attribute__((destructor)) void LibraryUnload() {
    vordo::TraceClose();
    vordo::DestroyRegistry();
    vordo::ReleaseHostLookups();
}

}  // namespace
