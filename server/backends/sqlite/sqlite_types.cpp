#include "backends/sqlite/sqlite_types.h"

#include "values/sql_type_codes.h"

namespace vordad {

bool DescribeSqliteDeclared(const std::string& declared, ColumnType& type) {
    if (!DescribeDeclaredType(declared, type))
        return false;
    switch (type.sqlType) {
    case kSqlReal:
    case kSqlFloat: DescribeDeclaredType("DOUBLE", type); break;
    case kSqlChar:
        if (type.length > kLongestPaddedChar)
            DescribeDeclaredType("TEXT", type);
        break;
    }
    return true;
}

uint32_t PaddedCharacters(const ColumnType& type) { return type.sqlType == kSqlChar ? type.precision : 0; }

void PadToCharacters(std::string& text, uint32_t n) {
    // Every byte but a continuation byte starts a character; bytes that
    // are not UTF-8 count one each.
    uint32_t characters = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters >= n)
            return;
    }
    text.append(n - characters, ' ');
}

}  // namespace vordad
