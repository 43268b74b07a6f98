// The process-wide registry of handle objects: environments own their
// connections, connections their statements, each in an owning list
// (base/list.h). A handle given to the application is the object's address;
// calls find it in the handle table.
#pragma once

#include "core/error_data.h"
#include "base/list.h"

namespace vordo {

class Connection;

using ConnectionList = TypedList<Connection>;

class Environment : public HandleObject {
public:
    static constexpr HandleKind kHandleKind = HandleKind::Environment;

    // Takes the connection into the list, which owns it from then on.
    void AddConnection(Connection* conn);
    // Leaves the registry; the object dies with the last call holding it
    // (its call lock owns it until then).
    void UnlinkConnection(Connection* conn);
    bool ValidConnection(const Connection* conn) const;

    ConnectionList connections;
    // Allocated by the Unicode driver's SQLAllocHandle: the driver manager
    // then passes the ODBC 3 numbers of the date and time types unmapped,
    // and the application reads text as wide (the type catalogue lists the
    // wide types for it).
    bool odbc3DateTimes = false;
    bool wideTypes = false;
};

class Driver : public TypedList<Environment> {
public:
    // Takes the environment into the list, which owns it from then on.
    void AddEnvironment(Environment* env);
    // Takes it out of the list and destroys it.
    void RemoveEnvironment(Environment* env);
};

Driver& TheDriver();
// Destroys the registry and everything in it; the last step of unloading.
void ReleaseDriver();

}  // namespace vordo
