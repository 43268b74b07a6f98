#include "core/registry.h"

#include <cassert>

#include "connect/connection.h"
#include "statements/statement.h"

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
    connections.Append(conn);
}

bool Environment::ValidConnection(const Connection* conn) const { return connections.Contains(conn); }

void Environment::RemoveConnection(Connection* conn) {
    assert(ValidConnection(conn));
    connections.RemoveAndDelete(conn);
}

void Driver::AddEnvironment(Environment* env) {
    assert(env);
    Append(env);
}

void Driver::RemoveEnvironment(Environment* env) { RemoveAndDelete(env); }

// The searches walk with the lists' own cursors, as every other iteration does.
Environment* Driver::FindEnvironment(const void* henv) {
    if (!henv)
        return nullptr;
    for (Environment* env = First(); env; env = Next())
        if (env == henv)
            return env;
    return nullptr;
}

Connection* Driver::FindConnection(const void* hdbc) {
    if (!hdbc)
        return nullptr;
    for (Environment* env = First(); env; env = Next())
        for (Connection* conn = env->connections.First(); conn; conn = env->connections.Next())
            if (conn == hdbc)
                return conn;
    return nullptr;
}

Statement* Driver::FindStatement(const void* hstmt) {
    if (!hstmt)
        return nullptr;
    for (Environment* env = First(); env; env = Next())
        for (Connection* conn = env->connections.First(); conn; conn = env->connections.Next())
            for (Statement* stmt = conn->statements.First(); stmt; stmt = conn->statements.Next())
                if (stmt == hstmt)
                    return stmt;
    return nullptr;
}

}  // namespace vordo
