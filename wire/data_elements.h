// The composite elements: column values, parameter values, result set
// descriptions and the server's native value lengths.
#pragma once

#include <cstdint>

#include "base/list.h"
#include "wire/column_description.h"
#include "wire/element.h"
#include "wire/elements.h"
#include "wire/native_lengths.h"

namespace vordo {

// One column value: column number u16, null flag u8, length u32, data.
class FetchDataElement : public CQElement {
public:
    FetchDataElement() = default;
    ~FetchDataElement() override;
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::fetchData); }
    uint32_t ElementSize() const override { return 7 + length_; }

    // A value: takes length bytes (copied from data when given). NULL: no
    // data, length 0. False when memory runs out.
    bool Set(uint16_t column, const void* data, uint32_t length, bool isNull);
    bool CopyFrom(const FetchDataElement* other);

    // In a block fetch only: flag 2 says the server could not send the
    // value, and the data is its record in the form of the error request's
    // reply: sqlstate, errorCode, errorText, fileName, lineNumber (texts as
    // u16 count and bytes, the two numbers i16). The base protocol reads
    // any nonzero flag as NULL, as ever.
    static constexpr uint8_t kFailedFlag = 2;
    struct Failure {
        const char* state;
        uint16_t stateLength;
        int16_t native;
        const char* text;
        uint32_t textLength;
        const char* file;
        uint16_t fileLength;
        int16_t line;
    };
    bool SetFailure(uint16_t column, const Failure& f);
    bool Failed() const { return flag_ == kFailedFlag; }

    uint16_t ColumnNumber() const { return column_; }
    bool IsNull() const { return isNull_; }
    uint32_t Length() const { return length_; }
    const uint8_t* Data() const { return data_; }
    uint8_t* MutableData() { return data_; }

private:
    // length_, data_ := n bytes (copied from source when given); false when
    // memory runs out.
    bool Store(const void* source, uint32_t n);

    uint16_t column_ = 0;
    bool isNull_ = true;
    uint8_t flag_ = 1;  // as it travels
    uint32_t length_ = 0;
    uint8_t* data_ = nullptr;  // inline_, heap_ or null for no bytes
    // The short values of a row (numbers, dates, short texts) stay here:
    // no allocation per fetched value.
    static constexpr uint32_t kInlineBytes = 40;
    uint8_t inline_[kInlineBytes];
    // A longer value's room, kept for the values decoded into this element
    // after it: an element that is reused row after row allocates only
    // when a value outgrows every earlier one. Room beyond kKeptBytes is
    // given back by the next Store, so that one huge value is not held for
    // the rest of a cursor.
    static constexpr uint32_t kKeptBytes = 64 * 1024;
    uint8_t* heap_ = nullptr;
    uint32_t heapCapacity_ = 0;
};

using FetchDataList = TypedList<FetchDataElement>;

// The column values of one row: count u16, then the fetchData elements.
class FetchDataSetElement : public CQElement {
public:
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::fetchDataSet); }
    uint32_t ElementSize() const override;

    // In the order received (or to be sent).
    FetchDataList& List() { return list_; }

private:
    FetchDataList list_;
};

// A count u32 and then that many sets of values, each in the form of a set
// element (a fetchDataSet or a parameterDataSet). Kept as the bytes that
// travel, checked whole when read and decoded one set at a time into a set
// the reader reuses: the whole costs one copy and no allocation per value.
class PackedSetsElement : public CQElement {
public:
    ~PackedSetsElement() override;
    PackedSetsElement(const PackedSetsElement&) = delete;
    PackedSetsElement& operator=(const PackedSetsElement&) = delete;
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(id_); }
    uint32_t ElementSize() const override { return 4 + used_; }

    uint32_t Count() const { return count_; }
    uint32_t Left() const { return count_ - read_; }
    // The bytes of the sets (the element less its count).
    uint32_t Bytes() const { return used_; }
    void Clear();
    // Exchanges the sets of two elements of the same kind, so that a reply
    // that carried them need not copy them.
    void Swap(PackedSetsElement& other);

protected:
    // fixedBytes: what each value carries before its u32 length; noun names
    // the sets in the trace.
    PackedSetsElement(Eid id, uint32_t fixedBytes, const char* noun) : id_(id), fixedBytes_(fixedBytes), noun_(noun) {}
    // The writer's side: appends the set's form; false when memory runs out
    // or the element would pass 4 GiB. The set is only read.
    bool Append(CQElement& set);
    // The reader's side: the next set into set; false at the end, or with
    // status set when memory runs out.
    bool Next(CQElement& set, int& status);

private:
    bool Reserve(uint64_t more);

    const Eid id_;
    const uint32_t fixedBytes_;
    const char* const noun_;
    uint32_t count_ = 0;
    uint32_t read_ = 0;      // sets handed out by Next
    uint32_t position_ = 0;  // where the next of them starts
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
    uint8_t* bytes_ = nullptr;
};

// The rows of a block fetch: row count u32, then each row in the form of a
// fetchDataSet.
class FetchBlockElement : public PackedSetsElement {
public:
    FetchBlockElement() : PackedSetsElement(Eid::fetchBlock, 3, "rows") {}
    // The set's own encoder never changes it; it takes no const element.
    bool AppendRow(const FetchDataSetElement& row) { return Append(const_cast<FetchDataSetElement&>(row)); }
    bool NextRow(FetchDataSetElement& row, int& status) { return Next(row, status); }
    uint32_t Rows() const { return Count(); }
    uint32_t RowsLeft() const { return Left(); }
};

// One parameter value: number u16, SQL type (low 16 bits), null flag u8,
// length u32, data.
class ParameterDataElement : public CQElement {
public:
    ParameterDataElement() = default;
    ~ParameterDataElement() override;
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::parameterDataElement); }
    uint32_t ElementSize() const override { return 9 + length_; }

    bool Set(uint16_t number, int32_t sqlType, const void* data, uint32_t length, bool isNull);

    uint16_t ParameterNumber() const { return number_; }
    int32_t SqlType() const { return sqlType_; }
    bool IsNull() const { return isNull_; }
    uint32_t Length() const { return length_; }
    const uint8_t* Data() const { return data_; }
    uint8_t* MutableData() { return data_; }

private:
    void Release();

    uint16_t number_ = 0;
    int32_t sqlType_ = 0;
    bool isNull_ = true;
    uint32_t length_ = 0;
    uint8_t* data_ = nullptr;
};

using ParameterDataList = TypedList<ParameterDataElement>;

// The parameter values of one execution: count u16, then the elements.
class ParameterDataSetElement : public CQElement {
public:
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::parameterDataSetElement); }
    uint32_t ElementSize() const override;

    // Takes the members of list (and the list object itself), destroying
    // the previous ones; a null list leaves the set empty.
    void SetList(ParameterDataList* list);
    ParameterDataList& List() { return list_; }

private:
    ParameterDataList list_;
};

// The parameter sets of a batch execution: set count u32, then each set in
// the form of a parameterDataSet.
class ParameterSetsElement : public PackedSetsElement {
public:
    ParameterSetsElement() : PackedSetsElement(Eid::parameterSets, 5, "sets") {}
    bool AppendSet(const ParameterDataSetElement& set) { return Append(const_cast<ParameterDataSetElement&>(set)); }
    bool NextSet(ParameterDataSetElement& set, int& status) { return Next(set, status); }
    uint32_t Sets() const { return Count(); }
};

// The row counts of the sets a batch execution ran: count u32, then each
// an i32.
class RowCountsElement : public CQElement {
public:
    RowCountsElement() = default;
    ~RowCountsElement() override;
    RowCountsElement(const RowCountsElement&) = delete;
    RowCountsElement& operator=(const RowCountsElement&) = delete;
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::rowCounts); }
    uint32_t ElementSize() const override { return 4 + 4 * count_; }

    // Room for n counts in all; false when memory runs out.
    bool Reserve(uint32_t n);
    // False when memory runs out; the counts so far stay.
    bool Append(int32_t count);
    uint32_t Count() const { return count_; }
    int32_t At(uint32_t index) const { return values_[index]; }
    void Clear() { count_ = 0; }

private:
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    int32_t* values_ = nullptr;
};

// A result set's description: count u16, then per column the nine fields
// columnName, lengthElement, nullability, tableOwner, precision, scale,
// tableName, sqlDataType, updatableElement.
class ResultSetDescriptionElement : public CQElement {
public:
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::resultSetDescription); }
    uint32_t ElementSize() const override;

    // Column 1 first.
    ColumnDescriptionList& List() { return list_; }

private:
    ColumnDescriptionList list_;
    StringElement columnName_{Eid::columnName};
    UInt32Element lengthElement_{Eid::lengthElement};
    EnumeratedElement nullability_{Eid::nullability};
    StringElement tableOwner_{Eid::tableOwner};
    UInt32Element precision_{Eid::precision};
    Int16Element scale_{Eid::scale};
    StringElement tableName_{Eid::tableName};
    EnumeratedElement sqlDataType_{Eid::sqlDataType};
    Int16Element updatableElement_{Eid::updatableElement};
};

// One notice of the engine (notices/1), as a record of the handle.
class NoticeRecord : public CQLListItem {
public:
    String state;
    int16_t native = 0;
    String text;
};
using NoticeList = TypedList<NoticeRecord>;

// The notices a request raised (notices/1): count u16, then per record
// its sqlstate and message texts (u16 count, bytes) with the native code
// (i16) between them, in the order raised.
class NoticesElement : public CQElement {
public:
    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::notices); }
    uint32_t ElementSize() const override;

    // False when memory runs out (the record is not added) or a text is
    // longer than a u16 counts.
    bool Add(const char* state, uint32_t stateLength, int16_t native, const char* text, uint32_t textLength);
    NoticeList& List() { return list_; }
    const NoticeList& List() const { return list_; }
    void Clear() { list_.DeleteAll(); }

private:
    NoticeList list_;
};

// The server's 13 native value lengths, in the order of NativeLengthIndex.
class NativeLengthValuesElement : public CQElement {
public:
    static constexpr int kCount = NL_COUNT;

    bool GetElement(ReadCursor& cursor, int& status) override;
    bool PutElement(WriteCursor& cursor, int& status) override;
    int ElementId() const override { return static_cast<int>(Eid::nativeLengthValues); }
    uint32_t ElementSize() const override { return 2 * kCount; }

    uint16_t values[kCount] = {};
};

}  // namespace vordo
