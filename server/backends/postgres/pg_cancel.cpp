#include "backends/postgres/pg_cancel.h"

namespace vordad {

std::shared_ptr<PGcancel> PgCanceller::Make(PGconn* conn) {
    PGcancel* cancel = conn ? PQgetCancel(conn) : nullptr;
    if (!cancel)
        return nullptr;
    return std::shared_ptr<PGcancel>(cancel, PQfreeCancel);
}

void PgCanceller::Cancel() {
    std::shared_ptr<PGcancel> cancel;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancel = cancel_;
    }
    if (!cancel)
        return;
    // The failure text has nowhere to go: the running command then simply
    // runs on, as it would without a cancel.
    char error[256];
    PQcancel(cancel.get(), error, sizeof error);
}

void PgCanceller::Reset(PGconn* conn) {
    std::shared_ptr<PGcancel> next = Make(conn);
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_.swap(next);
}

}  // namespace vordad
