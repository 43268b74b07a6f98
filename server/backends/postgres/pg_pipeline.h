// A statement runs as one libpq pipeline: whatever it needs besides (a
// parse, a description, the origins of its columns, the deferred BEGIN,
// the deallocation of statements no longer kept) goes in the same send, so
// that each execution costs one round trip. Open enters pipeline mode and
// queues the deallocations that wait (a sync point of their own, so that
// their failure touches nothing else); the caller queues its commands;
// Send adds the closing sync, sends all and reads the deallocations'
// results. Take then reads one command's result (nullptr when the
// connection failed), TakeSync a sync point's; Close reads what is left up
// to the last sync point and leaves pipeline mode.
#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <string>
#include <vector>

#include "backends/postgres/pg_deferred_begin.h"
#include "backends/postgres/pg_link.h"
#include "errors/error_record.h"

namespace vordad {

class PgPipeline {
public:
    PgPipeline(PgLink& link, PgDeferredBegin& begin) : link_(link), begin_(begin) {}

    // deallocations: the names of statements to drop; those queued leave
    // the list, the rest wait for the next pipeline.
    bool Open(std::vector<std::string>& deallocations, ServerError& error);
    bool Send(ServerError& error);
    PGresult* Take();
    bool TakeSync();
    void Close();
    // Reads and drops one result, ending any COPY it starts.
    void Drop(PGresult* result);

    // The deferred BEGIN in its place among the caller's commands, and its
    // result in its turn (nothing when none was queued).
    bool QueueBegin() { return begin_.Queue(link_.Handle()); }
    void TakeBegin();

private:
    PgLink& link_;
    PgDeferredBegin& begin_;
    size_t deallocating_ = 0;  // deallocations queued in the open pipeline
};

}  // namespace vordad
