// The steps that put a statement on the server within one pipeline, queued
// by Queue and read back by Read in the same order; this file is the one
// source of that order:
//   1. the look-up of the origins of the columns the text names
//      (kOriginsByName), in a sync point of its own, so that it cannot
//      fail the parse, nor the parse it (inside a transaction block
//      already open, a refused look-up still fails the transaction);
//   2. for a prepare, the deferred BEGIN: inside the transaction begun, a
//      failed parse fails it;
//   3. the parse and the description;
//   4. for a run, the deferred BEGIN, so that a text that does not parse
//      leaves the transaction as though it had been refused before it
//      began; then the execution, which the caller queues after Queue and
//      reads after Read.
// A statement already on the server has step 4 only.
#pragma once

#include <string>
#include <vector>

#include "backends/postgres/pg_origins.h"
#include "backends/postgres/pg_statement.h"
#include "errors/error_record.h"

namespace vordad {

class PgConnection;

class PgParsePipeline {
public:
    enum class Purpose { Prepare, Run };

    // lookUp: the names the text reads columns from; empty: none are
    // looked up.
    PgParsePipeline(PgConnection& connection, PgPrepared& prepared, Purpose purpose,
                    const std::vector<std::string>& lookUp);

    // A prepare: parses and describes in one round trip, with the origins
    // of the columns the text names, and those of tables it does not name
    // looked up after; false with error (and nothing left prepared).
    static bool Prepare(PgConnection& connection, PgPrepared& prepared, const std::vector<std::string>& lookUp,
                        ServerError& error);

    // Opens the pipeline and queues the steps up to the execution; false
    // with error and the pipeline closed.
    bool Queue(ServerError& error);
    // For a run, after the pipeline was sent: reads the results of the
    // steps up to the execution's, which come next. False with error and
    // the pipeline closed when the text did not parse or describe.
    bool Read(ServerError& error);

private:
    // Steps 1 to 3 of a parse: false with error when the text did not
    // parse or could not be described; description is the description's
    // result either way.
    bool ReadParse(PGresult*& description, ServerError& error);

    PgConnection& connection_;
    PgPrepared& prepared_;
    const Purpose purpose_;
    const bool parse_;       // the statement is not on the server yet
    std::string nameArray_;  // the look-up's parameter; empty: no look-up
    PgOrigins found_;
};

}  // namespace vordad
