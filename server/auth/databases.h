// Which database a session's data source name selects. With one database
// file every name is served by it; with a directory, the name NAME selects
// the existing file DIR/NAME.db (names of letters, digits, '_', '-' and
// '.', not beginning with '.'), so that one server serves several
// databases. Databases are never created on a client's request.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "backends/backend.h"

namespace vordad {

class Databases {
public:
    // Makes the engine of a database file; create: whether a missing file
    // is created.
    using Factory = std::function<std::unique_ptr<Backend>(const std::string& path, bool create)>;

    // One file for every data source name.
    static std::unique_ptr<Databases> Single(std::unique_ptr<Backend> backend);
    static std::unique_ptr<Databases> Directory(std::string directory, Factory factory);

    // Run once at start-up: opens the single database, or checks the
    // directory.
    bool Initialise(ServerError& error);
    // The engine of the data source name; safe from any thread.
    Backend* Find(const std::string& dataSource, ServerError& error);

private:
    Databases() = default;

    std::unique_ptr<Backend> single_;
    std::string directory_;
    Factory factory_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Backend>> opened_;
};

bool DataSourceNameValid(const std::string& name);

}  // namespace vordad
