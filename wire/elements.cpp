/*
 * Moves the number, text, vector and enumerated elements between their members and a frame. Each
 * GetElement tests its cursor reads and turns a failed one into STATUS_INTERNAL through
 * ShortFrame, while each PutElement returns true and leaves lack of room to the cursor's own
 * overflow state. Variable-length values travel as a count followed by their contents. Tracing
 * runs beside both directions and never changes the result.
 */
#include "wire/elements.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "base/trace.h"
#include "wire/extensions.h"
#include "wire/status.h"

namespace vordo {

namespace {

// An element that needs more bytes than the frame holds: the frame is bad.
bool ShortFrame(int& status) {
    status = STATUS_INTERNAL;
    return false;
}

// Traces a string value without its secrets: a password is replaced whole, and a versionElement
// holding the marker loses only its cancel key.
void TraceText(Eid id, const char* suffix, const char* text) {
    if (!TracingElements())
        return;
    char name[64];
    snprintf(name, sizeof name, "%s%s", ElementIdName(id), suffix);
    if (id == Eid::versionElement && strstr(text, kCancelKeyMarker)) {
        // The connect reply's cancel key is a secret like a password.
        size_t length = strlen(text);
        // The mask is written into a copy because text is the element's own value. The copy takes
        // length + 1 bytes to keep the terminator.
        char* masked = static_cast<char*>(AllocateMemory(length + 1));
        if (masked) {
            memcpy(masked, text, length + 1);
            MaskCancelKey(masked, static_cast<uint32_t>(length));
        }
        // With no memory for the copy, the whole text gives way to the mask, so the key stays out
        // of the trace.
        TraceStringArg('P', 2, name, masked ? masked : kPasswordMask);
        FreeMemory(masked);
        return;
    }
    TraceStringArg('P', 2, name, id == Eid::password ? kPasswordMask : text);
}

}  // namespace

bool Int16Element::GetElement(ReadCursor& cursor, int& status) {
    uint16_t raw;
    if (!cursor.U16(raw))
        return ShortFrame(status);
    // The word is read unsigned and then taken as signed: 0xFFFF becomes -1. A short frame returns
    // before this and leaves the old value.
    value = static_cast<int16_t>(raw);
    if (TracingElements())
        TraceElementLine(Id(), ".GetElement()=%d", value);
    return true;
}

bool Int16Element::PutElement(WriteCursor& cursor, int&) {
    if (TracingElements())
        TraceElementLine(Id(), ".PutElement()=%d", value);
    cursor.U16(static_cast<uint16_t>(value));
    return true;
}

bool Int32Element::GetElement(ReadCursor& cursor, int& status) {
    uint32_t raw;
    if (!cursor.U32(raw))
        return ShortFrame(status);
    value = static_cast<int32_t>(raw);
    if (TracingElements())
        TraceElementLine(Id(), ".GetElement()=%ld", static_cast<long>(value));
    return true;
}

bool Int32Element::PutElement(WriteCursor& cursor, int&) {
    if (TracingElements())
        TraceElementLine(Id(), ".PutElement()=%ld", static_cast<long>(value));
    cursor.U32(static_cast<uint32_t>(value));
    return true;
}

LongStringElement::~LongStringElement() { FreeMemory(data_); }

// The old buffer is freed before the copy is made, so text must not point into it. The copy gets
// no terminator; readers must go by length_. Empty text and a failed allocation both leave data_
// null and length_ 0, and only the return value tells them apart.
bool LongStringElement::Set(const char* text, uint32_t length) {
    FreeMemory(data_);
    data_ = nullptr;
    length_ = 0;
    if (length == 0)
        return true;
    data_ = static_cast<char*>(AllocateMemory(length));
    if (!data_)
        return false;
    memcpy(data_, text, length);
    length_ = length;
    return true;
}

bool LongStringElement::GetElement(ReadCursor& cursor, int& status) {
    uint32_t length;
    const uint8_t* bytes;
    // Take comes before Set, so a length larger than the rest of the frame ends here and not in an
    // allocation of that size.
    if (!cursor.U32(length) || !cursor.Take(length, bytes))
        return ShortFrame(status);
    if (!Set(reinterpret_cast<const char*>(bytes), length)) {
        status = STATUS_MEMORY;
        return false;
    }
    if (TracingElements())
        TraceElementLine(Id(), ".GetElement() length=%lu", static_cast<unsigned long>(length_));
    return true;
}

bool LongStringElement::PutElement(WriteCursor& cursor, int&) {
    if (TracingElements())
        TraceElementLine(Id(), ".PutElement() length=%lu", static_cast<unsigned long>(length_));
    cursor.U32(length_);
    cursor.Bytes(data_, length_);
    return true;
}

bool UInt32Element::GetElement(ReadCursor& cursor, int& status) {
    if (!cursor.U32(value))
        return ShortFrame(status);
    if (TracingElements())
        TraceElementLine(Id(), ".GetElement()=%lu", static_cast<unsigned long>(value));
    return true;
}

bool UInt32Element::PutElement(WriteCursor& cursor, int&) {
    if (TracingElements())
        TraceElementLine(Id(), ".PutElement()=%lu", static_cast<unsigned long>(value));
    cursor.U32(value);
    return true;
}

UInt16VectorElement::~UInt16VectorElement() { FreeMemory(values_); }

// Grows the buffer but never shrinks it: after 10, a count of 4 keeps the room for 10, and 12
// allocates anew. Growing discards the old values, so the caller must fill all entries afterwards.
// A failed allocation leaves an empty vector with capacity 0.
bool UInt16VectorElement::SetCount(uint16_t n) {
    if (n > capacity_) {
        FreeMemory(values_);
        count_ = capacity_ = 0;
        values_ = static_cast<uint16_t*>(AllocateMemory(sizeof(uint16_t) * n));
        if (!values_)
            return false;
        capacity_ = n;
    }
    count_ = n;
    return true;
}

// SetCount must come first, as idx has to lie below the count it set; the assertion tests this
// only in builds that keep assertions.
void UInt16VectorElement::SetAt(uint16_t v, uint16_t idx) {
    assert(idx < count_ && "idx < numElements");
    values_[idx] = v;
}

uint16_t UInt16VectorElement::At(uint16_t idx) const {
    assert(idx < count_ && "idx < numElements");
    return values_[idx];
}

bool UInt16VectorElement::GetElement(ReadCursor& cursor, int& status) {
    uint16_t n;
    const uint8_t* bytes;
    // Computed as unsigned int, so the largest count, 65535, gives 131070 bytes without wrapping
    // at 16 bits.
    if (!cursor.U16(n) || !cursor.Take(2u * n, bytes))
        return ShortFrame(status);
    if (!SetCount(n)) {
        status = STATUS_MEMORY;
        return false;
    }
    for (uint16_t i = 0; i < n; ++i)
        values_[i] = LoadU16(bytes + 2 * i);
    // The dump shows the values without their count, since bytes starts after it. An empty vector
    // has nothing to dump and gets a plain line.
    if (!TracingElements())
        ;
    else if (n > 0)
        TraceElementDump(Id(), bytes, 2u * n, ".GetElement()");
    else
        TraceElementLine(Id(), ".GetElement()");
    return true;
}

bool UInt16VectorElement::PutElement(WriteCursor& cursor, int&) {
    // Kept from before the writes so that the dump can show the encoded form, count included.
    uint8_t* start = cursor.Position();
    cursor.U16(count_);
    for (uint16_t i = 0; i < count_; ++i)
        cursor.U16(values_[i]);
    // After an overflow the frame does not hold the whole element, so there is nothing complete to
    // dump.
    if (!cursor.Overflowed() && TracingElements())
        TraceElementDump(Id(), start, ElementSize(), ".PutElement()");
    return true;
}

// Handles the bare 16-bit code. With tracing on, an element therefore gives two lines: in decoding
// the number from here and then GetElement's line, in encoding PutElement's line first.
bool EnumeratedElement::GetEnumeratedElement(int16_t& out, ReadCursor& cursor, int& status) {
    uint16_t raw;
    if (!cursor.U16(raw))
        return ShortFrame(status);
    out = static_cast<int16_t>(raw);
    if (TracingElements())
        TraceElementLine(Id(), ".GetEnumeratedElement()=%d", out);
    return true;
}

bool EnumeratedElement::PutEnumeratedElement(int16_t v, WriteCursor& cursor, int&) {
    if (TracingElements())
        TraceElementLine(Id(), ".PutEnumeratedElement()=%d", v);
    cursor.U16(static_cast<uint16_t>(v));
    return true;
}

bool EnumeratedElement::GetElement(ReadCursor& cursor, int& status) {
    int16_t v;
    if (!GetEnumeratedElement(v, cursor, status))
        return false;
    value = v;
    if (!TracingElements())
        ;  // the value's name is looked up for the trace only
    else if (Id() == Eid::errorCode)
        TraceElementLine(Id(), ".GetElement()=%d", value);
    else
        TraceElementLine(Id(), ".GetElement()=%s", EnumeratedValueName(Id(), value));
    return true;
}

bool EnumeratedElement::PutElement(WriteCursor& cursor, int& status) {
    if (!TracingElements())
        ;  // the value's name is looked up for the trace only
    else if (Id() == Eid::errorCode)
        TraceElementLine(Id(), ".PutElement()=%d", value);
    else
        TraceElementLine(Id(), ".PutElement()=%s", EnumeratedValueName(Id(), value));
    // Only the low 16 bits travel: -1 goes out as 0xFFFF and GetElement restores -1, but 40000
    // would come back as -25536.
    return PutEnumeratedElement(static_cast<int16_t>(value & 0xFFFF), cursor, status);
}

// Turns the result of a store into the result of the setter. Text over the limit is cleared again,
// so an over-long value is never kept, even in part. After a false return tooLong_ tells the two
// causes apart: true for the limit, false when the store itself failed. It is reset here, so it
// describes the latest setter call.
bool ElementText::Check(bool stored) {
    tooLong_ = false;
    if (stored && text_.Length() > kMaxStringElementLength) {
        text_.Clear();
        tooLong_ = true;
        return false;
    }
    return stored;
}

bool ElementText::SetString(const char* source, int32_t length) { return Check(text_.SetString(source, length)); }

bool ElementText::SetString(const char* source) { return Check(text_.SetString(source)); }

bool ElementText::SetString(const String& other) { return Check(text_.SetString(other)); }

// Cuts the length before storing, so text over the limit keeps its beginning where SetString would
// refuse it.
bool ElementText::SetPrefix(const char* source, uint32_t length) {
    uint32_t n = length > kMaxStringElementLength ? kMaxStringElementLength : length;
    return Check(text_.SetString(source, static_cast<int32_t>(n)));
}

bool StringElement::GetElement(ReadCursor& cursor, int& status) {
    uint16_t n;
    const uint8_t* bytes;
    if (!cursor.U16(n) || !cursor.Take(n, bytes))
        return ShortFrame(status);
    if (!value.SetString(reinterpret_cast<const char*>(bytes), n)) {
        status = STATUS_MEMORY;
        return false;
    }
    // Traced from the stored value, because TraceText needs a terminator and the bytes in the
    // frame are followed directly by whatever comes next.
    TraceText(Id(), ".GetElement()", value.Text());
    return true;
}

bool StringElement::PutElement(WriteCursor& cursor, int&) {
    TraceText(Id(), ".PutElement()", value.Text());
    // One n serves as both the count and the number of bytes written, so the reader steps exactly
    // past the text.
    uint16_t n = static_cast<uint16_t>(value.Length());
    cursor.U16(n);
    cursor.Bytes(value.Text(), n);
    return true;
}

}  // namespace vordo
