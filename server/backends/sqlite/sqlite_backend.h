// The SQLite engine: one database file, one connection per session (WAL
// journal and a busy timeout, so that sessions work side by side).
#pragma once

#include <string>

#include "backends/backend.h"

namespace vordad {

struct SqliteSettings {
    std::string path;
    int busyTimeoutMs = 5000;
    // SQL script run at start-up when the database holds no tables yet.
    std::string initScript;
    // Whether a missing file is created.
    bool create = true;
    // The longest text or blob the engine may build (SQLITE_LIMIT_LENGTH).
    uint32_t valueLimit = 0x7fffffff;
};

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(SqliteSettings settings) : settings_(std::move(settings)) {}
    bool Initialise(ServerError& error) override;
    std::unique_ptr<BackendConnection> Connect(ServerError& error) override;
    std::string Version() const override;

private:
    SqliteSettings settings_;
};

}  // namespace vordad
