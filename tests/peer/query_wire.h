// Reply frames of the query requests and the values the driver sent, built
// and read with the protocol's own codec.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sql.h>

#include "scripted_peer.h"

namespace vpeer {

struct ColumnSpec {
    ColumnSpec(std::string n, int32_t type, uint32_t len, uint32_t prec, int16_t sc = 0)
        : name(std::move(n)), sqlType(type), length(len), precision(prec), scale(sc) {}

    std::string name;
    int32_t sqlType = SQL_INTEGER;
    uint32_t length = 4;
    uint32_t precision = 10;
    int16_t scale = 0;
    int32_t nullable = SQL_NULLABLE;
    std::string table;
    std::string owner;
    bool updatable = false;
};

// A column value in a row; null when isNull.
struct Value {
    uint16_t column = 0;
    std::string bytes;
    bool isNull = false;
};

// A parameter value as the driver sent it.
struct SentParameter {
    uint16_t number = 0;
    int32_t sqlType = 0;
    bool isNull = false;
    std::string bytes;
    bool operator==(const SentParameter& o) const {
        return number == o.number && sqlType == o.sqlType && isNull == o.isNull && bytes == o.bytes;
    }
};

// The reply of a prepare or direct execution.
std::string DescriptionReply(int16_t rc, const std::vector<ColumnSpec>& columns);
// The reply of a fetch with the values of one row.
std::string RowReply(const std::vector<Value>& values, int16_t rc = 0);
// The reply of a get-data request.
std::string ColumnReply(const Value& value, int16_t rc = 0);

// The reply of a block fetch: the rows, then the code of the fetch after
// the last of them (0: the cursor goes on) with its record.
std::string BlockReply(const std::vector<std::vector<Value>>& rows, int16_t end = 0, const std::string& state = "",
                       int16_t native = 0, const std::string& text = "");

// The reply of a batch execution: the row count of each set that ran, then
// 0 when they all did or -1 with the failing set's record.
std::string BatchResultReply(const std::vector<int32_t>& counts, int16_t end = 0, const std::string& state = "",
                             int16_t native = 0, const std::string& text = "");
// The reply of an execution that carries the first block: with columns, a
// direct execution's (its description first); without, a prepared one's.
std::string FirstBlockReply(const std::vector<ColumnSpec>* columns, int32_t rowCount,
                            const std::vector<std::vector<Value>>& rows, int16_t end = 0, const std::string& state = "",
                            int16_t native = 0, const std::string& text = "");

// The parameter set of an execute or direct execution request frame.
std::vector<SentParameter> SentParameters(const Frame& frame);
// The column number vector of a fetch request frame.
std::vector<uint16_t> RequestedColumns(const Frame& frame);

std::string Int32Bytes(int32_t v);

}  // namespace vpeer
