// TypedValue: one result column of a statement, of the class of its SQL
// type. Holds the column's description, takes each fetched value from its
// data bytes (Load) and delivers it in the C types (the To... operations).
#pragma once

#include <cstdint>

#include <sql.h>
#include <sqlext.h>

#include "base/list.h"
#include "wire/column_description.h"
#include "types/conversion.h"

namespace vordo {

class BoundColumn;
class FetchDataElement;

class TypedValue : public CQLListItem {
public:
    // flags: the column has been read by SQLGetData.
    static constexpr uint8_t kReadByGetData = 0x01;
    // flags: the fetch from a block delivers the column, as the one-row
    // fetch would have asked the server for it.
    static constexpr uint8_t kWanted = 0x02;

    ~TypedValue() override = default;

    // buffer: the application's output; bufferLength its size in bytes;
    // length: the delivered length, not written when null. Each returns a
    // conversion result; CONV_LOST leaves the buffer alone.
    virtual int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const = 0;
    virtual int ToBit(void* buffer, SQLLEN* length) const;
    virtual int ToTinyInt(void* buffer, SQLLEN* length) const;
    virtual int ToShort(void* buffer, SQLLEN* length) const;
    virtual int ToLong(void* buffer, SQLLEN* length) const;
    virtual int ToFloat(void* buffer, SQLLEN* length) const;
    virtual int ToDouble(void* buffer, SQLLEN* length) const;
    virtual int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const = 0;
    virtual int ToDate(void* buffer, SQLLEN* length) const;
    virtual int ToTime(void* buffer, SQLLEN* length) const;
    virtual int ToTimestamp(void* buffer, SQLLEN* length) const;
    virtual int ToUShort(void* buffer, SQLLEN* length) const;
    virtual int ToULong(void* buffer, SQLLEN* length) const;
    virtual int ToUTinyInt(void* buffer, SQLLEN* length) const;
    virtual int ToSBigInt(void* buffer, SQLLEN* length) const;
    virtual int ToUBigInt(void* buffer, SQLLEN* length) const;
    // The text of ToChar as UTF-16, cut at a whole character; length in
    // bytes. Not virtual: every class has its text.
    int ToWChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const;
    virtual uint32_t DisplaySize() const = 0;
    // data: the data bytes of the column's element, count of them. Never
    // reads past them; false only when memory runs out.
    virtual bool Load(const uint8_t* data, uint32_t count) = 0;

    // The operation of a target, for callers that choose it from a C type:
    // its outcome, which ReportConversion turns into a return code and a
    // record.
    int ConvertDetailed(ConversionTarget target, void* buffer, SQLLEN bufferLength, SQLLEN* length) const;
    // The same outcome among CONV_LOST, CONV_OK and CONV_TRUNCATED alone.
    int Convert(ConversionTarget target, void* buffer, SQLLEN bufferLength, SQLLEN* length) const;

    BoundColumn* binding = nullptr;  // not owned
    // The column's value in the current row when the fetch brought it for
    // SQLGetData; it lives in the statement's fetch reply.
    const FetchDataElement* kept = nullptr;  // not owned
    ColumnDescription description;
    // Octet length of the held value: the column length for fixed-size
    // types, BINARY and CHAR; the loaded length for the variable ones.
    uint32_t length = 0;
    uint8_t flags = 0;
};

using TypedValueList = TypedList<TypedValue>;

// The value of a column's SQL type with a copy of its description; null for
// a type without a class and when memory runs out.
// The length a CHAR or BINARY value is padded to: its column's declared
// length, but no more than the largest reply the driver accepts, so that a
// description alone cannot make the driver hold gigabytes for a short value.
uint32_t PaddedLength(uint32_t declared);

// Whether a result column of this SQL type has a typed value.
bool KnownSqlType(int32_t sqlType);
// Null for an unknown type or without memory.
TypedValue* CreateTypedValue(const ColumnDescription& description);

}  // namespace vordo
