/*
 * Maps a session's data source name to the engine that serves it. With a single backend the name
 * is ignored; otherwise the name is validated, looked up among the engines already opened and, if
 * new, opened from the directory. Initialise comes before Find, because Find hands out the single
 * backend without opening it.
 */
#include "auth/databases.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace vordad {

// With no '/' and no leading '.', DIR/NAME.db is always an entry directly in the directory, never
// one above or below it.
bool DataSourceNameValid(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.')
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

std::unique_ptr<Databases> Databases::Single(std::unique_ptr<Backend> backend) {
    std::unique_ptr<Databases> d(new Databases);
    d->single_ = std::move(backend);
    return d;
}

std::unique_ptr<Databases> Databases::Directory(std::string directory, Factory factory) {
    std::unique_ptr<Databases> d(new Databases);
    d->directory_ = std::move(directory);
    d->factory_ = std::move(factory);
    return d;
}

bool Databases::Initialise(ServerError& error) {
    if (single_)
        return single_->Initialise(error);
    struct stat st;
    if (stat(directory_.c_str(), &st) != 0) {
        error =
            VORDAD_ERROR(States::kUnableToConnect, 0, "the database directory " + directory_ + ": " + strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = VORDAD_ERROR(States::kUnableToConnect, 0, directory_ + " is not a directory");
        return false;
    }
    return true;
}

Backend* Databases::Find(const std::string& dataSource, ServerError& error) {
    if (single_)
        return single_.get();
    if (!DataSourceNameValid(dataSource)) {
        error =
            VORDAD_ERROR(States::kUnableToConnect, 0, "the data source name does not name a database of this server");
        return nullptr;
    }
    // Held through the opening as well, so two sessions that ask for the same new name get one
    // engine; requests for other names wait meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = opened_.find(dataSource);
    if (it != opened_.end())
        return it->second.get();
    std::string path = directory_ + "/" + dataSource + ".db";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error =
            VORDAD_ERROR(States::kUnableToConnect, 0, "this server has no database for the data source " + dataSource);
        return nullptr;
    }
    std::unique_ptr<Backend> backend = factory_(path, false);
    // A failed Initialise has its own error to report; only a null engine needs one made here.
    if (!backend || !backend->Initialise(error)) {
        if (!backend)
            error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for the database");
        return nullptr;
    }
    Backend* found = backend.get();
    // Stored only after a successful Initialise, so a failed name is tried again next time.
    // Entries are not removed, which keeps the returned pointers valid while this object lives.
    opened_[dataSource] = std::move(backend);
    return found;
}

}  // namespace vordad
