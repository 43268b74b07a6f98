/*
 * Encodes and decodes the composite wire elements: column and parameter values, sets of them,
 * packed blocks of sets, row counts, column descriptions, native lengths and notices. GetElement
 * reads from a cursor and returns false with a status when the frame ends early or memory runs
 * out; PutElement writes the fields in the same order. ElementSize must match what PutElement
 * writes byte for byte, because PackedSetsElement::Append sizes its cursor with it. Sets decode
 * into the members they already hold, which lets one row object serve a whole block.
 */
#include "wire/data_elements.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "base/memory.h"
#include "wire/little_endian.h"
#include "wire/status.h"

namespace vordo {

namespace {

bool ShortFrame(int& status) {
    status = STATUS_INTERNAL;
    return false;
}

bool OutOfMemory(int& status) {
    status = STATUS_MEMORY;
    return false;
}

// Owned data bytes of a value; false when memory runs out.
bool TakeBytes(uint8_t*& data, uint32_t& length, const void* source, uint32_t n) {
    // The old buffer is freed before the copy, so source must not point into it. A failed
    // allocation leaves null and length 0, never a length without bytes.
    FreeMemory(data);
    data = nullptr;
    length = 0;
    if (n == 0)
        return true;
    data = static_cast<uint8_t*>(AllocateMemory(n));
    if (!data)
        return false;
    if (source)
        memcpy(data, source, n);
    length = n;
    return true;
}

// A set carries at most 65535 members: the count is a u16.
constexpr uint32_t kMaxSetCount = 0xFFFF;

template <class T>
uint32_t SetSize(const TypedList<T>& list) {
    // Starts with the 2 bytes of the count and stops at the same 65535 members as PutSet, so that
    // the size and the bytes written agree.
    uint32_t size = 2;
    uint32_t n = 0;
    for (const T* item = list.Head(); item && n < kMaxSetCount; item = TypedList<T>::NextOf(item), ++n)
        size += item->ElementSize();
    return size;
}

template <class T>
bool PutSet(TypedList<T>& list, WriteCursor& cursor, int& status) {
    // The cap comes before the cast: 70000 members would otherwise turn into a count of 4464.
    uint16_t count = static_cast<uint16_t>(list.Count() > kMaxSetCount ? kMaxSetCount : list.Count());
    cursor.U16(count);
    uint16_t n = 0;
    for (T* item = list.Head(); item && n < count; item = TypedList<T>::NextOf(item), ++n)
        if (!item->PutElement(cursor, status))
            return false;
    return true;
}

// The members after item (all of them for null) go.
template <class T>
void DeleteFrom(TypedList<T>& list, T* item) {
    // Deletes item itself and what follows it; null deletes nothing. The successor is read first
    // because item is gone after the removal.
    while (item) {
        T* next = TypedList<T>::NextOf(item);
        list.RemoveAndDelete(item);
        item = next;
    }
}

// Decodes into the members already there before it adds any: a set that
// is decoded again and again (the row of every fetch) reuses them and their
// buffers. On success the list holds exactly the members read.
template <class T>
bool GetSet(TypedList<T>& list, ReadCursor& cursor, int& status) {
    uint16_t count;
    if (!cursor.U16(count)) {
        list.DeleteAll();
        return ShortFrame(status);
    }
    // item walks the old members and is null once they run out; from then on members are appended.
    // With 5 members and a count of 3, the loop ends on the fourth, and the last two are deleted.
    T* item = list.Head();
    for (uint16_t i = 0; i < count; ++i, item = TypedList<T>::NextOf(item)) {
        if (!item) {
            item = new T;
            if (!item)
                return OutOfMemory(status);
            list.Append(item);
        }
        // A member that failed may be half decoded, so it goes together with the stale ones behind
        // it; those decoded before it stay.
        if (!item->GetElement(cursor, status)) {
            DeleteFrom(list, item);
            return false;
        }
    }
    DeleteFrom(list, item);
    return true;
}

// A name in a description is the engine's, shown and never run: one over
// the element's limit travels as its first 65535 bytes (less trailing
// blanks, as the element stores it).
uint32_t CappedLength(const String& s) {
    return s.Length() > kMaxStringElementLength ? TrimmedLength(s.Text(), kMaxStringElementLength) : s.Length();
}

bool SetName(StringElement& element, const String& name) { return element.value.SetPrefix(name.Text(), name.Length()); }

}  // namespace

// fetchData

FetchDataElement::~FetchDataElement() { FreeMemory(heap_); }

// Points data_ at inline_ or heap_ and fills it. Up to 40 bytes stay inline and leave the heap
// room for later values; a 100-byte value reuses that room if it is large enough.
bool FetchDataElement::Store(const void* source, uint32_t n) {
    data_ = nullptr;
    length_ = 0;
    if (heapCapacity_ > kKeptBytes) {
        FreeMemory(heap_);
        heap_ = nullptr;
        heapCapacity_ = 0;
    }
    if (n == 0)
        return true;
    if (n <= kInlineBytes) {
        data_ = inline_;
    } else {
        if (n > heapCapacity_) {
            FreeMemory(heap_);
            heapCapacity_ = 0;
            heap_ = static_cast<uint8_t*>(AllocateMemory(n));
            if (!heap_)
                return false;
            heapCapacity_ = n;
        }
        data_ = heap_;
    }
    if (source)
        memcpy(data_, source, n);
    length_ = n;
    return true;
}

// The element is first made a NULL with flag 1 and becomes a value only after Store succeeds, so
// running out of memory leaves a well-formed NULL. For a NULL, data and length are ignored.
bool FetchDataElement::Set(uint16_t column, const void* data, uint32_t length, bool isNull) {
    data_ = nullptr;
    length_ = 0;
    column_ = column;
    isNull_ = true;
    flag_ = 1;
    if (isNull)
        return true;
    if (!Store(data, length))
        return false;
    isNull_ = false;
    flag_ = 0;
    return true;
}

bool FetchDataElement::SetFailure(uint16_t column, const Failure& f) {
    uint16_t cut = static_cast<uint16_t>(f.textLength > 0xFFFF ? 0xFFFF : f.textLength);
    // Each text has a 2-byte count and each number takes 2 bytes: a state of 5, a text of 20 and a
    // file name of 8 make 43, which is past the inline room.
    uint32_t n = 2u + f.stateLength + 2 + 2 + cut + 2 + f.fileLength + 2;
    // Set leaves a NULL with flag 1, and Store then only makes room for the cursor to write into.
    // The flag changes last, so a failed allocation leaves an ordinary NULL.
    Set(column, nullptr, 0, true);
    if (!Store(nullptr, n))
        return false;
    WriteCursor cursor(data_, n);
    cursor.U16(f.stateLength);
    cursor.Bytes(f.state, f.stateLength);
    cursor.U16(static_cast<uint16_t>(f.native));
    cursor.U16(cut);
    cursor.Bytes(f.text, cut);
    cursor.U16(f.fileLength);
    cursor.Bytes(f.file, f.fileLength);
    cursor.U16(static_cast<uint16_t>(f.line));
    flag_ = kFailedFlag;
    return true;
}

bool FetchDataElement::CopyFrom(const FetchDataElement* other) {
    assert(other != nullptr && "fData != 0");
    if (!Set(other->column_, other->data_, other->length_, other->isNull_))
        return false;
    // Set drops the bytes of a NULL, but a failure record is a NULL with bytes, so they are stored
    // separately. The flag is copied last because Set has written 0 or 1.
    if (other->isNull_ && other->length_ && !Store(other->data_, other->length_))
        return false;
    flag_ = other->flag_;
    return true;
}

bool FetchDataElement::GetElement(ReadCursor& cursor, int& status) {
    const uint8_t* start = cursor.Position();
    uint16_t column;
    uint8_t flag;
    uint32_t length;
    const uint8_t* bytes;
    // Everything is read before a member changes, so a short frame leaves the previous value in
    // place.
    if (!cursor.U16(column) || !cursor.U8(flag) || !cursor.U32(length) || !cursor.Take(length, bytes))
        return ShortFrame(status);
    column_ = column;
    // Any nonzero flag reads as NULL, yet the flag itself and the bytes are kept, so Failed and
    // CopyFrom can still tell a failure record from a plain NULL.
    isNull_ = flag != 0;
    flag_ = flag;
    if (!Store(bytes, length))
        return OutOfMemory(status);
    if (TracingElements())
        TraceElementDump(Eid::fetchData, start, 7 + static_cast<size_t>(length),
                         ".GetElement() column=%u, nullFlag=%d, length=%lu", column_, isNull_ ? 1 : 0,
                         static_cast<unsigned long>(length_));
    return true;
}

// Returns true even when the cursor ran over, so the caller has to check Overflowed, as Append
// does.
bool FetchDataElement::PutElement(WriteCursor& cursor, int&) {
    uint8_t* start = cursor.Position();
    cursor.U16(column_);
    cursor.U8(flag_);
    cursor.U32(length_);
    cursor.Bytes(data_, length_);
    if (!cursor.Overflowed() && TracingElements())
        TraceElementDump(Eid::fetchData, start, ElementSize(), ".PutElement() column=%u, nullFlag=%d, length=%lu",
                         column_, isNull_ ? 1 : 0, static_cast<unsigned long>(length_));
    return true;
}

// fetchDataSet

bool FetchDataSetElement::GetElement(ReadCursor& cursor, int& status) { return GetSet(list_, cursor, status); }
bool FetchDataSetElement::PutElement(WriteCursor& cursor, int& status) { return PutSet(list_, cursor, status); }
uint32_t FetchDataSetElement::ElementSize() const { return SetSize(list_); }

// fetchBlock, parameterSets

PackedSetsElement::~PackedSetsElement() { FreeMemory(bytes_); }

void PackedSetsElement::Clear() {
    count_ = read_ = position_ = used_ = 0;
    // The room of a huge block or batch is not held for the rest of a cursor.
    if (capacity_ > 4u * 1024 * 1024) {
        FreeMemory(bytes_);
        bytes_ = nullptr;
        capacity_ = 0;
    }
}

void PackedSetsElement::Swap(PackedSetsElement& other) {
    std::swap(count_, other.count_);
    std::swap(read_, other.read_);
    std::swap(position_, other.position_);
    std::swap(used_, other.used_);
    std::swap(capacity_, other.capacity_);
    std::swap(bytes_, other.bytes_);
}

// The sum is made in 64 bits so that it cannot wrap. The ceiling leaves 4 bytes for the count,
// which keeps ElementSize within a uint32_t.
bool PackedSetsElement::Reserve(uint64_t more) {
    uint64_t needed = uint64_t(used_) + more;
    if (needed > UINT32_MAX - 4)
        return false;
    if (needed <= capacity_)
        return true;
    // Doubling keeps repeated appends cheap: 4000 bytes used of 4096 plus 200 more grows to 8192,
    // while 10000 more grows to exactly 14000.
    uint64_t grown = capacity_ ? uint64_t(capacity_) * 2 : 4096;
    if (grown < needed)
        grown = needed;
    if (grown > UINT32_MAX - 4)
        grown = UINT32_MAX - 4;
    uint8_t* bigger = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(grown)));
    if (!bigger)
        return false;
    if (used_)
        memcpy(bigger, bytes_, used_);
    FreeMemory(bytes_);
    bytes_ = bigger;
    capacity_ = static_cast<uint32_t>(grown);
    return true;
}

bool PackedSetsElement::Append(CQElement& set) {
    uint32_t size = set.ElementSize();
    if (count_ == UINT32_MAX || !Reserve(size))
        return false;
    // Built after Reserve, which may move bytes_. The cursor gets exactly the announced size, and
    // used_ and count_ advance only once the set is written, so a failed append leaves the earlier
    // sets as they were.
    WriteCursor cursor(bytes_ + used_, size);
    int status = 0;
    if (!set.PutElement(cursor, status) || cursor.Overflowed())
        return false;
    used_ += size;
    ++count_;
    return true;
}

bool PackedSetsElement::Next(CQElement& set, int& status) {
    // The end leaves status untouched, so a caller who wants to tell it from a failure must clear
    // status beforehand.
    if (read_ >= count_)
        return false;
    ReadCursor cursor(bytes_ + position_, used_ - position_);
    // The sets were checked when the element was read: only memory can fail.
    if (!set.GetElement(cursor, status))
        return false;
    // Advances only after a full decode, so a failed set is read again by the next call.
    position_ = static_cast<uint32_t>(cursor.Position() - bytes_);
    ++read_;
    return true;
}

bool PackedSetsElement::GetElement(ReadCursor& cursor, int& status) {
    Clear();
    uint32_t count;
    if (!cursor.U32(count))
        return ShortFrame(status);
    // Each set is walked before anything is kept: a count or a length that
    // lies refuses the element whole, never read past.
    const uint8_t* start = cursor.Position();
    for (uint32_t n = 0; n < count; ++n) {
        uint16_t values;
        if (!cursor.U16(values))
            return ShortFrame(status);
        // The data is skipped, not decoded: a row with one 4-byte value takes 2 + 3 + 4 + 4 = 13
        // bytes, a parameter set with the same value 15.
        for (uint16_t i = 0; i < values; ++i) {
            const uint8_t* fixed;
            const uint8_t* data;
            uint32_t length;
            if (!cursor.Take(fixedBytes_, fixed) || !cursor.U32(length) || !cursor.Take(length, data))
                return ShortFrame(status);
        }
    }
    size_t size = static_cast<size_t>(cursor.Position() - start);
    if (size > UINT32_MAX - 4 || !Reserve(size))
        return OutOfMemory(status);
    if (size)
        memcpy(bytes_, start, size);
    used_ = static_cast<uint32_t>(size);
    count_ = count;
    if (TracingElements())
        TraceElementLine(id_, ".GetElement() %s=%lu, bytes=%lu", noun_, static_cast<unsigned long>(count_),
                         static_cast<unsigned long>(used_));
    return true;
}

bool PackedSetsElement::PutElement(WriteCursor& cursor, int&) {
    cursor.U32(count_);
    cursor.Bytes(bytes_, used_);
    if (!cursor.Overflowed() && TracingElements())
        TraceElementLine(id_, ".PutElement() %s=%lu, bytes=%lu", noun_, static_cast<unsigned long>(count_),
                         static_cast<unsigned long>(used_));
    return true;
}

// parameterDataElement

ParameterDataElement::~ParameterDataElement() { Release(); }

void ParameterDataElement::Release() {
    FreeMemory(data_);
    data_ = nullptr;
    length_ = 0;
}

// Data is copied after the old buffer is freed, so it must not come from this element. As in
// FetchDataElement, the value counts as NULL until its bytes are stored.
bool ParameterDataElement::Set(uint16_t number, int32_t sqlType, const void* data, uint32_t length, bool isNull) {
    Release();
    number_ = number;
    sqlType_ = sqlType;
    isNull_ = true;
    if (isNull)
        return true;
    if (!TakeBytes(data_, length_, data, length))
        return false;
    isNull_ = false;
    return true;
}

bool ParameterDataElement::GetElement(ReadCursor& cursor, int& status) {
    const uint8_t* start = cursor.Position();
    uint16_t number, type;
    uint8_t flag;
    uint32_t length;
    const uint8_t* bytes;
    if (!cursor.U16(number) || !cursor.U16(type) || !cursor.U8(flag) || !cursor.U32(length) ||
        !cursor.Take(length, bytes))
        return ShortFrame(status);
    number_ = number;
    // The type travels as its low 16 bits, and the signed cast restores negative codes: -1 goes
    // out as 65535 and comes back as -1.
    sqlType_ = static_cast<int16_t>(type);
    isNull_ = flag != 0;
    if (!TakeBytes(data_, length_, bytes, length))
        return OutOfMemory(status);
    if (TracingElements())
        TraceElementDump(Eid::parameterDataElement, start, 9 + static_cast<size_t>(length),
                         ".GetElement() #%u type=%s, nullFlag=%d, length=%lu", number_,
                         EnumeratedValueName(Eid::sqlDataType, sqlType_), isNull_ ? 1 : 0,
                         static_cast<unsigned long>(length_));
    return true;
}

bool ParameterDataElement::PutElement(WriteCursor& cursor, int&) {
    uint8_t* start = cursor.Position();
    cursor.U16(number_);
    cursor.U16(static_cast<uint16_t>(sqlType_ & 0xFFFF));
    cursor.U8(isNull_ ? 1 : 0);
    cursor.U32(length_);
    cursor.Bytes(data_, length_);
    if (!cursor.Overflowed() && TracingElements())
        TraceElementDump(Eid::parameterDataElement, start, ElementSize(),
                         ".PutElement() #%u type=%s, nullFlag=%d, length=%lu", number_,
                         EnumeratedValueName(Eid::sqlDataType, sqlType_), isNull_ ? 1 : 0,
                         static_cast<unsigned long>(length_));
    return true;
}

// parameterDataSetElement

void ParameterDataSetElement::SetList(ParameterDataList* list) {
    list_.DeleteAll();
    if (!list)
        return;
    // Each item is removed from its old list before it is appended, so that it belongs to one list
    // at a time. The emptied list is then deleted, so it must come from new and must not be this
    // element's own list_.
    while (ParameterDataElement* item = list->Head())
        list_.Append(static_cast<ParameterDataElement*>(list->Remove(item)));
    delete list;
}

bool ParameterDataSetElement::GetElement(ReadCursor& cursor, int& status) { return GetSet(list_, cursor, status); }
bool ParameterDataSetElement::PutElement(WriteCursor& cursor, int& status) { return PutSet(list_, cursor, status); }
uint32_t ParameterDataSetElement::ElementSize() const { return SetSize(list_); }

// rowCounts

RowCountsElement::~RowCountsElement() { FreeMemory(values_); }

// Grows to exactly n; the doubling is done by Append. The limit of 1073741822 counts keeps 4 + 4 *
// count_ within a uint32_t.
bool RowCountsElement::Reserve(uint32_t n) {
    if (n <= capacity_)
        return true;
    if (n > (UINT32_MAX - 4) / 4)
        return false;
    int32_t* bigger = static_cast<int32_t*>(AllocateMemory(sizeof(int32_t) * n));
    if (!bigger)
        return false;
    if (count_)
        memcpy(bigger, values_, sizeof(int32_t) * count_);
    FreeMemory(values_);
    values_ = bigger;
    capacity_ = n;
    return true;
}

bool RowCountsElement::Append(int32_t count) {
    // Room starts at 64 and doubles. Above 536870911 doubling would pass Reserve's limit, so it
    // grows by one count at a time until that limit stops it.
    if (count_ == capacity_ &&
        !Reserve(capacity_ ? (capacity_ > (UINT32_MAX - 4) / 8 ? capacity_ + 1 : capacity_ * 2) : 64))
        return false;
    values_[count_++] = count;
    return true;
}

bool RowCountsElement::GetElement(ReadCursor& cursor, int& status) {
    count_ = 0;
    uint32_t n;
    const uint8_t* bytes;
    // The bytes have to be present before Reserve is asked for room, so a wrong count fails as a
    // short frame rather than as a large allocation. The element then holds no counts, as count_
    // is already 0.
    if (!cursor.U32(n) || n > (UINT32_MAX - 4) / 4 || !cursor.Take(size_t(4) * n, bytes))
        return ShortFrame(status);
    if (!Reserve(n))
        return OutOfMemory(status);
    for (uint32_t i = 0; i < n; ++i)
        values_[i] = static_cast<int32_t>(LoadU32(bytes + 4 * size_t(i)));
    count_ = n;
    if (TracingElements())
        TraceElementLine(Eid::rowCounts, ".GetElement() count=%lu", static_cast<unsigned long>(count_));
    return true;
}

bool RowCountsElement::PutElement(WriteCursor& cursor, int&) {
    cursor.U32(count_);
    for (uint32_t i = 0; i < count_; ++i)
        cursor.U32(static_cast<uint32_t>(values_[i]));
    if (!cursor.Overflowed() && TracingElements())
        TraceElementLine(Eid::rowCounts, ".PutElement() count=%lu", static_cast<unsigned long>(count_));
    return true;
}

// resultSetDescription

bool ResultSetDescriptionElement::GetElement(ReadCursor& cursor, int& status) {
    if (TracingElements())
        TraceElementLine(Eid::resultSetDescription, ".GetElement()");
    list_.DeleteAll();
    uint16_t count;
    if (!cursor.U16(count))
        return ShortFrame(status);
    // The order here is the wire order, and PutElement must list the same. The field elements are
    // scratch members, refilled for each column and copied into a ColumnDescription.
    CQElement* const fields[] = {&columnName_, &lengthElement_, &nullability_, &tableOwner_,      &precision_,
                                 &scale_,      &tableName_,     &sqlDataType_, &updatableElement_};
    for (uint16_t i = 0; i < count; ++i) {
        // Columns read before a failure stay in list_, so the description is complete only when
        // this method returns true.
        for (CQElement* field : fields)
            if (!field->GetElement(cursor, status))
                return false;
        ColumnDescription* column = new ColumnDescription;
        if (!column)
            return OutOfMemory(status);
        if (!column->Set(columnName_.value, lengthElement_.value, nullability_.value, tableOwner_.value,
                         precision_.value, scale_.value, tableName_.value, sqlDataType_.value,
                         updatableElement_.value != 0)) {
            delete column;
            return OutOfMemory(status);
        }
        list_.Append(column);
    }
    return true;
}

bool ResultSetDescriptionElement::PutElement(WriteCursor& cursor, int& status) {
    if (TracingElements())
        TraceElementLine(Eid::resultSetDescription, ".PutElement()");
    uint16_t count = static_cast<uint16_t>(list_.Count() > kMaxSetCount ? kMaxSetCount : list_.Count());
    cursor.U16(count);
    CQElement* const fields[] = {&columnName_, &lengthElement_, &nullability_, &tableOwner_,      &precision_,
                                 &scale_,      &tableName_,     &sqlDataType_, &updatableElement_};
    uint16_t n = 0;
    for (ColumnDescription* c = list_.Head(); c && n < count; c = ColumnDescriptionList::NextOf(c), ++n) {
        // All three names are set before a field of this column goes out, so running out of memory
        // here cannot cut a column in half; earlier columns are already in the cursor.
        if (!SetName(columnName_, c->name) || !SetName(tableOwner_, c->owner) || !SetName(tableName_, c->table))
            return OutOfMemory(status);
        lengthElement_.value = c->length;
        nullability_.value = c->nullability;
        precision_.value = c->precision;
        scale_.value = c->scale;
        sqlDataType_.value = c->sqlType;
        updatableElement_.value = c->updatable ? 1 : 0;
        for (CQElement* field : fields)
            if (!field->PutElement(cursor, status))
                return false;
    }
    return true;
}

uint32_t ResultSetDescriptionElement::ElementSize() const {
    uint32_t size = 2;
    uint32_t n = 0;
    // 22 is the fixed part of the nine fields. Names of 5, 3 and 8 bytes make it 38 per column, or
    // 40 for a one-column description.
    for (const ColumnDescription* c = list_.Head(); c && n < kMaxSetCount; c = ColumnDescriptionList::NextOf(c), ++n)
        size += 22 + CappedLength(c->name) + CappedLength(c->owner) + CappedLength(c->table);
    return size;
}

// nativeLengthValues

bool NativeLengthValuesElement::GetElement(ReadCursor& cursor, int& status) {
    const uint8_t* bytes;
    // Takes the 26 bytes at once, so a short frame changes no value.
    if (!cursor.Take(2 * kCount, bytes))
        return ShortFrame(status);
    for (int i = 0; i < kCount; ++i)
        values[i] = LoadU16(bytes + 2 * i);
    if (TracingElements())
        TraceElementDump(Eid::nativeLengthValues, bytes, 2 * kCount, ".GetElement()");
    return true;
}

bool NativeLengthValuesElement::PutElement(WriteCursor& cursor, int&) {
    uint8_t* start = cursor.Position();
    for (int i = 0; i < kCount; ++i)
        cursor.U16(values[i]);
    if (!cursor.Overflowed() && TracingElements())
        TraceElementDump(Eid::nativeLengthValues, start, 2 * kCount, ".PutElement()");
    return true;
}

// notices

uint32_t NoticesElement::ElementSize() const {
    uint32_t size = 2;
    // Add limits records and texts to what a u16 counts, so there is no cap here, unlike in
    // SetSize. A state of 5 and a text of 30 bytes add 41.
    for (const NoticeRecord* r = list_.Head(); r; r = NoticeList::NextOf(r))
        size += 2 + r->state.Length() + 2 + 2 + r->text.Length();
    return size;
}

bool NoticesElement::Add(const char* state, uint32_t stateLength, int16_t native, const char* text,
                         uint32_t textLength) {
    // These limits make the u16 casts in PutElement lossless.
    if (list_.Count() >= 0xFFFF || stateLength > 0xFFFF || textLength > 0xFFFF)
        return false;
    NoticeRecord* record = new NoticeRecord;
    if (!record)
        return false;
    record->native = native;
    if (!record->state.SetString(state, static_cast<int32_t>(stateLength)) ||
        !record->text.SetString(text, static_cast<int32_t>(textLength))) {
        delete record;
        return false;
    }
    list_.Append(record);
    return true;
}

bool NoticesElement::GetElement(ReadCursor& cursor, int& status) {
    list_.DeleteAll();
    uint16_t count;
    if (!cursor.U16(count))
        return ShortFrame(status);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t stateLength, native, textLength;
        const uint8_t *state, *text;
        if (!cursor.U16(stateLength) || !cursor.Take(stateLength, state) || !cursor.U16(native) ||
            !cursor.U16(textLength) || !cursor.Take(textLength, text)) {
            list_.DeleteAll();
            return ShortFrame(status);
        }
        // The list started empty and the lengths came from u16 fields, so Add's limits cannot be
        // hit here and false is reported as a lack of memory.
        if (!Add(reinterpret_cast<const char*>(state), stateLength, static_cast<int16_t>(native),
                 reinterpret_cast<const char*>(text), textLength)) {
            list_.DeleteAll();
            return OutOfMemory(status);
        }
    }
    if (TracingElements())
        TraceElementLine(Eid::notices, ".GetElement() count=%u", static_cast<unsigned>(count));
    return true;
}

bool NoticesElement::PutElement(WriteCursor& cursor, int&) {
    uint32_t count = list_.Count();
    cursor.U16(static_cast<uint16_t>(count));
    for (const NoticeRecord* r = list_.Head(); r; r = NoticeList::NextOf(r)) {
        cursor.U16(static_cast<uint16_t>(r->state.Length()));
        cursor.Bytes(r->state.Text(), r->state.Length());
        cursor.U16(static_cast<uint16_t>(r->native));
        cursor.U16(static_cast<uint16_t>(r->text.Length()));
        cursor.Bytes(r->text.Text(), r->text.Length());
    }
    if (!cursor.Overflowed() && TracingElements())
        TraceElementLine(Eid::notices, ".PutElement() count=%lu", static_cast<unsigned long>(count));
    return true;
}

}  // namespace vordo
