// The six simple element kinds. One class per kind; the element id is a
// member, so Int16Element(Eid::scale) is the scale element. Senders read and
// write the public value fields directly.
#pragma once

#include <cstdint>

#include "base/string.h"
#include "wire/element.h"

namespace vordo {

// The kinds share the id member.
class IdentifiedElement : public CQElement {
public:
    explicit IdentifiedElement(Eid id) : id_(id) {}
    int ElementId() const override { return static_cast<int>(id_); }
    Eid Id() const { return id_; }

private:
    Eid id_;
};

// i16, 2 bytes.
class Int16Element : public IdentifiedElement {
public:
    explicit Int16Element(Eid id) : IdentifiedElement(id) {}
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    uint32_t ElementSize() const override { return 2; }

    int16_t value = 0;
};

// i32, 4 bytes.
class Int32Element : public IdentifiedElement {
public:
    explicit Int32Element(Eid id) : IdentifiedElement(id) {}
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    uint32_t ElementSize() const override { return 4; }

    int32_t value = 0;
};

// u32, 4 bytes.
class UInt32Element : public IdentifiedElement {
public:
    explicit UInt32Element(Eid id) : IdentifiedElement(id) {}
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    uint32_t ElementSize() const override { return 4; }

    uint32_t value = 0;
};

// The count n as u16, then n u16 values.
class UInt16VectorElement : public IdentifiedElement {
public:
    explicit UInt16VectorElement(Eid id) : IdentifiedElement(id) {}
    ~UInt16VectorElement() override;
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    uint32_t ElementSize() const override { return 2 + 2u * count_; }

    // Makes room for n values (contents undefined until set), keeping the
    // room already there when it is enough; false and an empty vector when
    // memory runs out.
    bool SetCount(uint16_t n);
    void SetAt(uint16_t value, uint16_t index);
    uint16_t At(uint16_t index) const;
    uint16_t Count() const { return count_; }

private:
    uint16_t* values_ = nullptr;
    uint16_t count_ = 0;
    uint16_t capacity_ = 0;
};

// An i32 that travels as its low 16 bits and comes back sign-extended; the
// trace names the value from the element's table.
class EnumeratedElement : public IdentifiedElement {
public:
    explicit EnumeratedElement(Eid id) : IdentifiedElement(id) {}
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    uint32_t ElementSize() const override { return 2; }

    bool GetEnumeratedElement(int16_t& out, ReadCursor& cursor, int& status);
    bool PutEnumeratedElement(int16_t v, WriteCursor& cursor, int& status);

    int32_t value = 0;
};

constexpr uint32_t kMaxStringElementLength = 0xFFFF;

// The text of a string element. Its count is 16 bits on the wire, so a text
// longer than kMaxStringElementLength cannot travel whole; setting one fails
// and leaves the element empty, since a statement cut short can be another
// statement. Every sender turns that failure into its refusal before any
// byte is sent. Reads as a String everywhere else.
class ElementText {
public:
    // String's rules (ODBC lengths, trailing blanks dropped). False when
    // memory runs out or the text is too long; TooLong() tells which.
    bool SetString(const char* source, int32_t length);
    bool SetString(const char* source);
    bool SetString(const String& other);
    // For texts that are read and never run (a diagnostic's text): keeps
    // the first kMaxStringElementLength bytes.
    bool SetPrefix(const char* source, uint32_t length);
    void Clear() {
        text_.Clear();
        tooLong_ = false;
    }

    bool TooLong() const { return tooLong_; }
    uint32_t Length() const { return text_.Length(); }
    const char* Text() const { return text_.Text(); }
    bool Empty() const { return text_.Empty(); }
    bool IsSet() const { return text_.IsSet(); }
    const String& Str() const { return text_; }
    operator const String&() const { return text_; }

private:
    bool Check(bool stored);

    String text_;
    bool tooLong_ = false;
};

// The text's length as u16, then its bytes without a terminator.
class StringElement : public IdentifiedElement {
public:
    explicit StringElement(Eid id) : IdentifiedElement(id) {}
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    uint32_t ElementSize() const override { return 2 + value.Length(); }

    ElementText value;
};

// A text of any length up to 4 GiB: u32 count, then the bytes (the long
// text extension's statement). Kept as given, trailing blanks and all.
class LongStringElement : public IdentifiedElement {
public:
    explicit LongStringElement(Eid id) : IdentifiedElement(id) {}
    ~LongStringElement() override;
    LongStringElement(const LongStringElement&) = delete;
    LongStringElement& operator=(const LongStringElement&) = delete;
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    uint32_t ElementSize() const override { return 4 + length_; }

    // False when memory runs out.
    bool Set(const char* text, uint32_t length);
    const char* Text() const { return data_ ? data_ : ""; }
    uint32_t Length() const { return length_; }

private:
    char* data_ = nullptr;
    uint32_t length_ = 0;
};

// The value's name in the table of an enumerated element, "<unknown>" when
// the value (or the table) is absent.
const char* EnumeratedValueName(Eid id, int32_t value);

}  // namespace vordo
