#include "session/held_result.h"

namespace vordad {

bool HeldResult::ReadFrom(BackendStatement& source, uint32_t maxRows, uint64_t& used, unsigned statement,
                          ServerError& error) {
    unsigned count = static_cast<unsigned>(columns_.size());
    uint64_t mine = 0;
    for (;;) {
        if (maxRows && rows_.size() >= maxRows)
            break;
        BackendStatement::Step step = source.Next(error);
        if (step == Step::Failed)
            return false;
        if (step == Step::End)
            break;
        // A value costs itself and the bytes of its text or blob.
        std::vector<Value> row(count);
        uint64_t bytes = sizeof(std::vector<Value>) + sizeof(Value) * count;
        for (unsigned c = 0; c < count; ++c) {
            source.ReadColumn(c, row[c]);
            bytes += row[c].bytes.size();
        }
        if (used + bytes > kTextBytes) {
            error = VORDAD_ERRORF(States::kGeneralError, 0,
                                  "the rows of statement %u of the text, with those before it, come to more than the "
                                  "%llu MiB a text of several statements may hold before its last statement; run "
                                  "that statement on its own",
                                  statement, static_cast<unsigned long long>(kTextBytes >> 20));
            return false;
        }
        if (!share_.Grow(mine + bytes)) {
            error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0,
                                 "memory allocation failure: the server's memory for requests is in use; try "
                                 "again later");
            return false;
        }
        used += bytes;
        mine += bytes;
        rows_.push_back(std::move(row));
    }
    source.Close();
    return true;
}

BackendStatement::Step HeldResult::Next(ServerError&) {
    if (next_ >= rows_.size())
        return Step::End;
    current_ = next_++;
    return Step::Row;
}

Value HeldResult::ColumnValue(unsigned index) {
    return current_ < rows_.size() && index < rows_[current_].size() ? rows_[current_][index] : Value::Null();
}

void HeldResult::Close() {
    std::vector<std::vector<Value>>().swap(rows_);
    next_ = current_ = 0;
    share_.Release();
}

}  // namespace vordad
