// A table of one entry per SQL type, written as a list of (type, entry)
// pairs and looked up by type code in one step: the value coders run once
// per value of every row.
#pragma once

#include <cstddef>

#include "values/sql_type_codes.h"

namespace vordad {

template <class Entry>
struct SqlTypeEntry {
    int sqlType;
    Entry entry;
};

template <class Entry>
class SqlTypeTable {
public:
    template <size_t N>
    constexpr explicit SqlTypeTable(const SqlTypeEntry<Entry> (&list)[N]) {
        for (const SqlTypeEntry<Entry>& e : list)
            byCode_[e.sqlType - kLowest] = e.entry;
    }

    // The entry of the type; a value-initialized one for a code that is not
    // in the list.
    Entry Find(int sqlType) const {
        if (sqlType < kLowest || sqlType > kHighest)
            return Entry();
        return byCode_[sqlType - kLowest];
    }

private:
    static constexpr int kLowest = kSqlBit;
    static constexpr int kHighest = kSqlVarChar;
    Entry byCode_[kHighest - kLowest + 1] = {};
};

}  // namespace vordad
