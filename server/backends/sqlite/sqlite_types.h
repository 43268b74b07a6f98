// SQLite's declared types as the SQL types of the values it keeps, and the
// blank padding of CHAR values, which SQLite stores as they came.
#pragma once

#include <cstdint>
#include <string>

#include "values/column_type.h"

namespace vordad {

// The longest CHAR whose values are padded; a longer declaration is
// described as long text, so that padding adds at most this many bytes to
// a value whatever the schema declares.
constexpr uint32_t kLongestPaddedChar = 65535;

// The declaration read by DescribeDeclaredType, with SQLite's own rules:
// every floating type is an 8-byte double, and a CHAR longer than
// kLongestPaddedChar is long text.
bool DescribeSqliteDeclared(const std::string& declared, ColumnType& type);

// The number of characters a column described as type pads its texts to;
// 0 for columns that are not padded.
uint32_t PaddedCharacters(const ColumnType& type);

// Blanks appended to a UTF-8 text of fewer than n characters, up to n;
// a longer text is left whole.
void PadToCharacters(std::string& text, uint32_t n);

}  // namespace vordad
