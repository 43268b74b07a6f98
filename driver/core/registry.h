// The process-wide registry of handle objects: environments own their
// connections, connections their statements. A handle given to the
// application is the object's address; calls find it in the handle table.
#pragma once

#include "core/error_data.h"
#include "core/list.h"

namespace vordo {

class Connection;
class Statement;

using ConnectionList = TypedList<Connection>;

class Environment : public HandleObject {
public:
    void AddConnection(Connection* conn);
    // Leaves the registry; the object dies with the last call holding it.
    void UnlinkConnection(Connection* conn);
    bool ValidConnection(const Connection* conn) const;

    ConnectionList connections;
};

class Driver : public TypedList<Environment> {
public:
    void AddEnvironment(Environment* env);
    void RemoveEnvironment(Environment* env);
};

// Registers a new statement of conn; it runs under the connection's lock.
void AddStatement(Connection& conn, Statement* stmt);

Driver& TheDriver();
// Destroys the registry and everything in it; the last step of unloading.
void ReleaseDriver();

// The table's kind of each handle class, for the API frame.
template <class T> constexpr HandleKind KindOf();
template <> constexpr HandleKind KindOf<Environment>() { return HandleKind::Environment; }
template <> constexpr HandleKind KindOf<Connection>() { return HandleKind::Connection; }
template <> constexpr HandleKind KindOf<Statement>() { return HandleKind::Statement; }

}  // namespace vordo
