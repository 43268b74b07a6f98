// The rows of a result read ahead because another command needed the
// connection: the first few MiB in memory, the rest in an unnamed
// temporary file, so that a session's memory stays bounded whatever the
// size of the result it set aside.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>

namespace vordad {

class PgRowBuffer {
public:
    PgRowBuffer() = default;
    ~PgRowBuffer() { Clear(); }
    PgRowBuffer(const PgRowBuffer&) = delete;
    PgRowBuffer& operator=(const PgRowBuffer&) = delete;

    // Rows go in, all of them, before any comes out. False when neither
    // memory nor the file could take the row.
    bool Push(std::string row);
    // The next row in order; false at the end, or with failed() when the
    // file could not be read.
    bool Pop(std::string& row);
    bool Failed() const { return failed_; }
    void Clear();

    static constexpr size_t kInMemory = size_t(4) << 20;

private:
    std::deque<std::string> memory_;
    size_t bytes_ = 0;
    FILE* file_ = nullptr;
    bool reading_ = false;
    bool failed_ = false;
};

}  // namespace vordad
