// The refusals of an engine that lacks an optional operation, and the
// plain forms of the operations an engine may do better.
#include "backends/backend.h"

#include <string.h>

namespace vordad {

namespace {

// Fills the record and yields false, so a refusal is a single return statement; what is a noun
// phrase, since it is put in front of "is not served by".
bool NotServed(const char* what, ServerError& error) {
    error = VORDAD_ERRORF(States::kNotCapable, 0, "%s is not served by this database engine", what);
    return false;
}

}  // namespace

// Runs the sets in order and stops at the first that fails. Counts are appended, not replaced: if
// the second of three sets fails, rowCounts has gained one entry and the third set never ran. What
// earlier sets did is not undone here, and no sets at all counts as success.
bool BackendStatement::ExecuteBatch(const std::vector<std::vector<BoundValue>>& sets, std::vector<int64_t>& rowCounts,
                                    ServerError& error) {
    for (const std::vector<BoundValue>& set : sets) {
        if (!Execute(set, error))
            return false;
        rowCounts.push_back(RowCount());
    }
    return true;
}

bool BackendConnection::Tables(const SchemaFilter&, const std::string&, std::vector<SchemaTable>&, ServerError& error) {
    return NotServed("the list of tables", error);
}

bool BackendConnection::Columns(const SchemaFilter&, const std::string&, const std::string&, std::vector<SchemaColumn>&,
                                ServerError& error) {
    return NotServed("the list of columns", error);
}

bool BackendConnection::Indexes(const std::string&, const std::string&, std::vector<SchemaIndex>&, ServerError& error) {
    return NotServed("the list of indexes", error);
}

bool BackendConnection::ForeignKeys(const std::string&, const std::string&, const std::string&, const std::string&,
                                    std::vector<SchemaForeignKey>&, ServerError& error) {
    return NotServed("the list of foreign keys", error);
}

// Unlike the other lists here this one succeeds and leaves the vector untouched, so a client sees
// no procedures instead of an error.
bool BackendConnection::Procedures(const SchemaFilter&, const std::string&, std::vector<SchemaProcedure>&,
                                   ServerError&) {
    return true;
}

bool BackendConnection::Begin(ServerError& error) { return NotServed("a transaction", error); }
bool BackendConnection::Commit(ServerError& error) { return NotServed("a transaction", error); }
bool BackendConnection::Rollback(ServerError& error) { return NotServed("a transaction", error); }
bool BackendConnection::SetReadOnly(bool, ServerError& error) { return NotServed("read-only mode", error); }

bool BackendConnection::SetIsolation(int32_t, ServerError& error) { return NotServed("this isolation level", error); }

bool BackendConnection::AssumeRole(const std::string&, ServerError& error) { return NotServed("a role", error); }

// A plain memset of memory about to be freed may be dropped by the compiler; explicit_bzero may
// not. The body runs before the string member is destroyed, so the buffer is still valid.
EngineLogin::~EngineLogin() { explicit_bzero(password.data(), password.size()); }

std::unique_ptr<BackendConnection> Backend::ConnectAs(const EngineLogin&, ServerError& error) {
    // The false is dropped because the null pointer already signals failure; the call is made for
    // the record it fills.
    NotServed("a login of its own", error);
    return nullptr;
}

}  // namespace vordad
