#include "backends/postgres/pg_cancel.h"

namespace vordad {

PgCanceller::~PgCanceller() {
    if (cancel_)
        PQfreeCancel(cancel_);
}

void PgCanceller::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!cancel_)
        return;
    // The failure text has nowhere to go: the running command then simply
    // runs on, as it would without a cancel.
    char error[256];
    PQcancel(cancel_, error, sizeof error);
}

void PgCanceller::Reset(PGconn* conn) {
    PGcancel* next = conn ? PQgetCancel(conn) : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancel_)
        PQfreeCancel(cancel_);
    cancel_ = next;
}

}  // namespace vordad
