#include "connect/environment.h"

#include <cassert>
#include <mutex>

#include "connect/connection.h"
#include "core/call_lock.h"

namespace vordo {

namespace {
// Not a static object: the runtime may run static destructors before the
// library's unload step, which must close the trace log first and only then
// destroy the registry (ReleaseDriver).
Driver*& DriverSlot() {
    static Driver* driver = new Driver;
    return driver;
}
}  // namespace

Driver& TheDriver() { return *DriverSlot(); }

void ReleaseDriver() {
    delete DriverSlot();
    DriverSlot() = nullptr;
}

void Environment::AddConnection(Connection* conn) {
    assert(conn);
    std::lock_guard<std::mutex> registry(RegistryMutex());
    connections.Append(conn);
    conn->callLock.owner = conn;
    RegisterHandle(conn, HandleKind::Connection, &conn->callLock);
}

bool Environment::ValidConnection(const Connection* conn) const { return connections.Contains(conn); }

void Environment::UnlinkConnection(Connection* conn) {
    std::lock_guard<std::mutex> registry(RegistryMutex());
    assert(ValidConnection(conn));
    connections.Remove(conn);
    UnregisterHandle(conn);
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
    {
        std::lock_guard<std::mutex> registry(RegistryMutex());
        Remove(env);
        UnregisterHandle(env);
        env->lock->departures.fetch_add(1, std::memory_order_relaxed);
    }
    delete env;
}

}  // namespace vordo
