// The live handles by address: every call finds its object here, so an
// unknown or freed handle is never dereferenced. Guarded by RegistryMutex,
// which is held only for the lookup or the change itself.
#pragma once

#include <cstdint>
#include <mutex>

namespace vordo {

class HandleObject;
struct CallLock;

enum class HandleKind : uint8_t { None, Environment, Connection, Statement };

std::mutex& RegistryMutex();

// The caller holds RegistryMutex.
void RegisterHandle(HandleObject* object, HandleKind kind, CallLock* lock);
void UnregisterHandle(HandleObject* object);
HandleObject* FindRegistered(const void* handle, HandleKind kind);

// Frees the table's storage and the process-wide locks; the last step of
// unloading, when no handle is left.
void ReleaseHandleTable();

}  // namespace vordo
