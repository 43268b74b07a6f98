// The library's module instance: the handle of the loaded driver library.
#pragma once

namespace vordo {

void SetModuleInstance(void* handle);
void* ModuleInstance();
// The file the driver was loaded from ("" when unknown).
const char* ModulePath();

}  // namespace vordo
