#include "connect/environment.h"

#include <cassert>
#include <mutex>

#include "connect/connection.h"
#include "core/call_lock.h"
#include "core/unload_owned.h"

namespace vordo {

namespace {
// Not destroyed by a static destructor: the runtime may run those before
// the library's unload step, which must close the trace log first and only
// then destroy the registry (ReleaseDriver).
std::unique_ptr<Driver>& DriverSlot() {
    static UnloadOwned<Driver> driver(std::make_unique<Driver>());
    return driver.Owner();
}
}  // namespace

Driver& TheDriver() { return *DriverSlot(); }

void ReleaseDriver() { DriverSlot().reset(); }

void Environment::AddConnection(Connection* conn) {
    assert(conn);
    std::lock_guard<std::mutex> registry(RegistryMutex());
    connections.Append(conn);
    RegisterHandle(conn, HandleKind::Connection, &conn->callLock);
}

bool Environment::ValidConnection(const Connection* conn) const { return connections.Contains(conn); }

void Environment::UnlinkConnection(Connection* conn) {
    std::lock_guard<std::mutex> registry(RegistryMutex());
    assert(ValidConnection(conn));
    connections.Remove(conn);
    UnregisterHandle(conn);
    // The list's ownership passes to the lock, whose last user destroys it.
    conn->callLock.unlinkedOwner.reset(conn);
    conn->callLock.departures.fetch_add(1, std::memory_order_relaxed);
    conn->callLock.unlinked.store(true, std::memory_order_release);
}

void Driver::AddEnvironment(Environment* env) {
    assert(env);
    std::lock_guard<std::mutex> registry(RegistryMutex());
    Append(env);
    RegisterHandle(env, HandleKind::Environment, &EnvironmentLock());
}

void Driver::RemoveEnvironment(Environment* env) {
    // Declared first, so destroyed after the registry's mutex is let go:
    // its connections and statements take it as they leave the table.
    std::unique_ptr<Environment> removed;
    std::lock_guard<std::mutex> registry(RegistryMutex());
    Remove(env);
    removed.reset(env);
    UnregisterHandle(env);
    env->lock->departures.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace vordo
