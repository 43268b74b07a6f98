/*
 * Keeps text without its trailing blanks, inside the object when short and in a heap block
 * otherwise. SetString replaces the text and Concatenate extends it; both copy the source before
 * releasing the old block, because the source may lie in that block. Both leave a set string
 * behind on success, even when the text is empty.
 */
#include "base/string.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/trace.h"

namespace vordo {

namespace {
constexpr int32_t kNullData = -1;  // SQL_NULL_DATA
constexpr int32_t kNts = -3;       // SQL_NTS
}  // namespace

// Text is not read when n is 0; an all-blank text gives 0.
uint32_t TrimmedLength(const char* text, uint32_t n) {
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return n;
}

bool String::SetString(const char* source, int32_t length) {
    uint32_t n = 0;
    // A null source, SQL_NULL_DATA or another negative count leaves n at 0, which yields a set but
    // empty string.
    if (source && length != kNullData) {
        if (length == kNts)
            n = static_cast<uint32_t>(strlen(source));
        else if (length > 0)
            n = static_cast<uint32_t>(length);
    }
    if (source)
        n = TrimmedLength(source, n);
    // 23 characters and the NUL just fill the inline array; 24 characters take a heap block of 25
    // bytes.
    char* buffer = n < kInlineCapacity ? inline_ : static_cast<char*>(AllocateMemory(size_t{n} + 1));
    if (!buffer) {
        TraceLine('X', 2, "String::SetString() failed, line=%d, alloc=%u", __LINE__, n + 1);
        // The old text is lost on failure here, whereas a failed Concatenate keeps it.
        Clear();
        return false;
    }
    // The source may be this string's own text: move it before freeing.
    if (n)
        memmove(buffer, source, n);
    buffer[n] = '\0';
    if (OnHeap() && text_ != buffer)
        FreeMemory(text_);
    text_ = buffer;
    length_ = n;
    return true;
}

bool String::SetString(const char* source) { return SetString(source, kNts); }

bool String::SetString(const String& other) {
    if (&other == this)
        return true;
    return SetString(other.Text(), static_cast<int32_t>(other.Length()));
}

bool String::Concatenate(const char* source) {
    // Only the added part is trimmed: "ab" and "c  " give "abc".
    uint32_t m = source ? TrimmedLength(source, static_cast<uint32_t>(strlen(source))) : 0;
    size_t size = size_t{length_} + m + 1;
    // The size includes the NUL, so 20 characters plus 3 still fit. Text already on the heap gets
    // a new block even if the result is short.
    if (size <= kInlineCapacity && !OnHeap()) {
        if (!text_)
            length_ = 0;
        if (m)
            memmove(inline_ + length_, source, m);
        inline_[length_ + m] = '\0';
        text_ = inline_;
        length_ += m;
        return true;
    }
    char* buffer = static_cast<char*>(AllocateMemory(size));
    if (!buffer) {
        TraceLine('X', 2, "String::Concatenate() failed, line=%d, alloc=%u", __LINE__, static_cast<unsigned>(size));
        return false;
    }
    if (length_ > 0) {
        assert(text_ != nullptr && "text != 0");
        memcpy(buffer, text_, length_);
    }
    if (m)
        memcpy(buffer + length_, source, m);
    buffer[length_ + m] = '\0';
    if (OnHeap())
        FreeMemory(text_);
    text_ = buffer;
    length_ += m;
    return true;
}

bool String::Concatenate(const String& other) { return Concatenate(other.Text()); }

void String::Clear() {
    if (OnHeap())
        FreeMemory(text_);
    text_ = nullptr;
    length_ = 0;
}

}  // namespace vordo
