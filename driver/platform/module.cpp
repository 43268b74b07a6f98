/*
 * Stores the library handle and finds the library's own file by asking dladdr which file holds the
 * address of SetModuleInstance.
 */
#include "platform/module.h"

#include <cstdio>
#include <dlfcn.h>

namespace vordo {

namespace {
void* g_module = nullptr;
char g_path[4096];
}  // namespace

void SetModuleInstance(void* handle) {
    g_module = handle;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&SetModuleInstance), &info) && info.dli_fname)
        snprintf(g_path, sizeof g_path, "%s", info.dli_fname);
}

void* ModuleInstance() { return g_module; }
const char* ModulePath() { return g_path; }

}  // namespace vordo
