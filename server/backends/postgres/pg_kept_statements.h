// A session's prepared statements on the server once their statements are
// done with: kept by their text for the next prepare of it while their
// descriptions hold, and the names to drop in the next pipeline the
// transaction allows. Also the names of new statements and the stamps a
// description holds under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/postgres/pg_statement.h"

namespace vordad {

class PgKeptStatements {
public:
    // Few enough to hold little of the server's memory, enough for the
    // texts an application alternates between. A long text is rarely run
    // twice: it is not kept.
    static constexpr size_t kKept = 16;
    static constexpr size_t kLongestText = 4096;

    // The kept statement of this text, described under today's schema,
    // moved into prepared; false when there is none.
    bool Take(const std::string& text, PgPrepared& prepared);
    // Takes back a statement its owner is done with: kept for its text
    // while it matches the schema and the connection serves, the least
    // recently kept beyond the limit dropped.
    void Keep(PgPrepared prepared, bool connectionServes);
    // Drops a prepared statement in the next pipeline that the transaction
    // allows.
    void Drop(const std::string& name) { dropping_.push_back(name); }
    // The names waiting to be dropped, for the pipeline (PgPipeline::Open).
    std::vector<std::string>& Dropping() { return dropping_; }
    // Learns from a command's tag what it may have changed.
    void Ran(const char* tag);

    // A new statement's name on this connection, and the schema generation
    // and discard count it is described under.
    void Stamp(PgPrepared& prepared);
    // A description holds while both stay.
    uint64_t Schema() const { return schema_; }
    uint64_t Discarded() const { return discarded_; }

private:
    std::vector<PgPrepared> kept_;  // the most recently kept last
    std::vector<std::string> dropping_;
    unsigned long long counter_ = 0;
    // Changes whenever a kept description may no longer hold: DDL, a
    // rollback that may undo some, a new search path.
    uint64_t schema_ = 0;
    // Changes when the server forgot every prepared statement at once.
    uint64_t discarded_ = 0;
};

}  // namespace vordad
