// The steps that put a statement on the server within one pipeline, queued
// by Queue and read back by Read in the same order; this file is the one
// source of that order:
//   1. the look-up of the origins of the columns the text names
//      (kOriginsByName), in a sync point of its own, so that it cannot
//      fail the parse, nor the parse it (inside a transaction already
//      open, under the savepoint of pg_statement_savepoint.h, so that a
//      refused look-up leaves the transaction as it was);
//   2. for a prepare, the deferred BEGIN: inside the transaction begun, a
//      failed parse fails it (but for the savepoint);
//   3. inside a transaction already open, the statement's savepoint, so
//      that a failed parse or execution undoes only itself;
//   4. the parse and the description;
//   5. for a run, the deferred BEGIN and the savepoint after it, so that a
//      text that does not parse leaves the transaction as though it had
//      been refused before it began; then the execution, which the caller
//      queues after Queue and reads after Read.
// A statement already on the server has steps 3 and 5 only.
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
    // looked up. guardRun false: a run of a statement that steers the
    // transaction itself, without the savepoint.
    PgParsePipeline(PgConnection& connection, PgPrepared& prepared, Purpose purpose,
                    const std::vector<std::string>& lookUp, bool guardRun = true);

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
    const bool parse_;  // the statement is not on the server yet
    const bool guard_;
    std::string nameArray_;  // the look-up's parameter; empty: no look-up
    PgOrigins found_;
};

}  // namespace vordad
