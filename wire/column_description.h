// ColumnDescription: one column of a result description.
#pragma once

#include <cstdint>

#include "base/list.h"
#include "base/string.h"

namespace vordo {

class ColumnDescription : public CQLListItem {
public:
    bool Set(const String& name, uint32_t length, int32_t nullability, const String& owner, uint32_t precision,
             int16_t scale, const String& table, int32_t sqlType, bool updatable);
    bool CopyFrom(const ColumnDescription& other);
    // The length for the character types, the precision for every other type.
    uint32_t EffectivePrecision() const;

    String name;
    uint32_t length = 0;
    int32_t nullability = 0;
    String owner;
    uint32_t precision = 0;
    int16_t scale = 0;
    String table;
    int32_t sqlType = 0;
    bool updatable = false;
};

using ColumnDescriptionList = TypedList<ColumnDescription>;

}  // namespace vordo
