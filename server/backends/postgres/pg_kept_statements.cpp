#include "backends/postgres/pg_kept_statements.h"

#include <cstring>
#include <utility>

namespace vordad {

bool PgKeptStatements::Take(const std::string& text, PgPrepared& prepared) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->text == text) {
            PgPrepared found = std::move(*it);
            kept_.erase(it);
            if (found.schema == schema_) {
                prepared = std::move(found);
                return true;
            }
            Drop(found.name);  // described before the schema changed
            break;
        }
    return false;
}

void PgKeptStatements::Keep(PgPrepared prepared, bool connectionServes) {
    if (!prepared.parsed)
        return;  // never reached the server
    if (prepared.discarded != discarded_)
        return;  // the server has forgotten it already
    if (prepared.schema != schema_ || prepared.text.size() > kLongestText || !connectionServes) {
        Drop(prepared.name);
        return;
    }
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->text == prepared.text) {  // a second cursor on one text: keep the newer
            Drop(it->name);
            kept_.erase(it);
            break;
        }
    if (kept_.size() >= kKept) {
        std::string oldest = std::move(kept_.front().name);
        kept_.erase(kept_.begin());
        Drop(oldest);
    }
    kept_.push_back(std::move(prepared));
}

namespace {

bool Starts(const char* tag, const char* word) { return strncmp(tag, word, strlen(word)) == 0; }

}  // namespace

void PgKeptStatements::Ran(const char* tag) {
    if (!tag)
        return;
    if (Starts(tag, "DISCARD") || Starts(tag, "DEALLOCATE")) {
        // The names may be gone; a DEALLOCATE of a missing one would fail
        // the transaction it runs in.
        kept_.clear();
        dropping_.clear();
        ++discarded_;
        ++schema_;
    } else if (Starts(tag, "CREATE") || Starts(tag, "DROP") || Starts(tag, "ALTER") || Starts(tag, "ROLLBACK") ||
               Starts(tag, "SET") || Starts(tag, "RESET") || Starts(tag, "IMPORT") || Starts(tag, "GRANT") ||
               Starts(tag, "REVOKE")) {
        ++schema_;
    }
}

void PgKeptStatements::Stamp(PgPrepared& prepared) {
    prepared.name = "vordo_" + std::to_string(++counter_);
    prepared.schema = schema_;
    prepared.discarded = discarded_;
}

}  // namespace vordad
