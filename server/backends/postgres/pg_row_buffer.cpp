/*
 * Rows queue in memory until one would push their total past kInMemory; that row and those after
 * it go to a temporary file, each as a four-byte length and its bytes. Pop drains memory first,
 * then rewinds the file and reads on, which keeps the order of arrival.
 */
#include "backends/postgres/pg_row_buffer.h"

#include <cstdint>

#include "wire/little_endian.h"

namespace vordad {

bool PgRowBuffer::Push(std::string row) {
    // Once the file exists, even a row that would fit in memory goes to it, or Pop would return
    // that row ahead of earlier ones.
    if (!file_ && bytes_ + row.size() <= kInMemory) {
        bytes_ += row.size();
        memory_.push_back(std::move(row));
        return true;
    }
    if (!file_ && !(file_ = tmpfile()))
        return false;
    uint8_t length[4];
    vordo::StoreU32(length, static_cast<uint32_t>(row.size()));
    return fwrite(length, 1, sizeof length, file_) == sizeof length &&
           fwrite(row.data(), 1, row.size(), file_) == row.size();
}

bool PgRowBuffer::Pop(std::string& row) {
    if (!memory_.empty()) {
        row = std::move(memory_.front());
        memory_.pop_front();
        bytes_ -= row.size();
        return true;
    }
    if (!file_ || failed_)
        return false;
    if (!reading_) {
        reading_ = true;
        if (fflush(file_) != 0 || fseek(file_, 0, SEEK_SET) != 0) {
            failed_ = true;
            return false;
        }
    }
    uint8_t length[4];
    size_t got = fread(length, 1, sizeof length, file_);
    // Nothing read at a record's start is the normal end; a partly read length or row sets
    // failed_.
    if (got == 0 && feof(file_))
        return false;
    row.resize(got == sizeof length ? vordo::LoadU32(length) : 0);
    if (got != sizeof length || fread(&row[0], 1, row.size(), file_) != row.size()) {
        failed_ = true;
        return false;
    }
    return true;
}

void PgRowBuffer::Clear() {
    memory_.clear();
    bytes_ = 0;
    if (file_)
        fclose(file_);
    file_ = nullptr;
    reading_ = failed_ = false;
}

}  // namespace vordad
