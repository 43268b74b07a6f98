// The process-wide registry of handle objects. A handle given to the
// application is the object's address; every call finds the object again by
// searching here, so an unknown handle is never dereferenced.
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
    void RemoveConnection(Connection* conn);
    bool ValidConnection(const Connection* conn) const;

    ConnectionList connections;
};

class Driver : public TypedList<Environment> {
public:
    void AddEnvironment(Environment* env);
    void RemoveEnvironment(Environment* env);
    Environment* FindEnvironment(const void* henv);
    Connection* FindConnection(const void* hdbc);
    Statement* FindStatement(const void* hstmt);
};

Driver& TheDriver();
// Destroys the registry and everything in it; the last step of unloading.
void ReleaseDriver();

// Lookup by handle kind, for the API frame.
template <class T> T* FindHandle(const void* handle);
template <> inline Environment* FindHandle<Environment>(const void* h) { return TheDriver().FindEnvironment(h); }
template <> inline Connection* FindHandle<Connection>(const void* h) { return TheDriver().FindConnection(h); }
template <> inline Statement* FindHandle<Statement>(const void* h) { return TheDriver().FindStatement(h); }

}  // namespace vordo
