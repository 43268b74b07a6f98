// String: counted, NUL-terminated text whose assignment takes ODBC lengths
// and drops trailing blanks. Short texts (names, states, most values) live
// in the object itself; longer ones on the heap. Every failure is a false
// result.
#pragma once

#include <cstdint>

namespace vordo {

class String {
public:
    String() = default;
    ~String() { Clear(); }
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    // length: a count, SQL_NTS or SQL_NULL_DATA. Other negative counts are
    // treated as 0, never used as a count.
    bool SetString(const char* source, int32_t length);
    bool SetString(const char* source);
    bool SetString(const String& other);
    bool Concatenate(const char* source);
    bool Concatenate(const String& other);
    void Clear();

    uint32_t Length() const { return length_; }
    // The text; "" for a string that was never set.
    const char* Text() const { return text_ ? text_ : ""; }
    bool IsSet() const { return text_ != nullptr; }
    bool Empty() const { return length_ == 0; }

    // Texts shorter than this need no allocation.
    static constexpr uint32_t kInlineCapacity = 24;

private:
    bool OnHeap() const { return text_ && text_ != inline_; }

    uint32_t length_ = 0;
    char* text_ = nullptr;  // null, inline_ or a heap block
    char inline_[kInlineCapacity];
};

// Length of text without its trailing blanks (only the space character).
uint32_t TrimmedLength(const char* text, uint32_t n);

}  // namespace vordo
