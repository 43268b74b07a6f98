#include "types/conversion.h"

#include <cstddef>

namespace vordo {

namespace {

using R = ConversionRule;
// One-letter names keep each grid row on a single line, with the columns aligned.
constexpr R _ = R::kNone, T = R::kText, B = R::kBytes, A = R::kAsIs, G = R::kRange, W = R::kWord, L = R::kReal,
            F = R::kFloat, P = R::kParsed, D = R::kDateTime;

// Cells are indexed by ConversionTarget, so a new target needs a column at the same position in
// every row. A cell left out at the end would be zero, which is kNone.
struct GridRow {
    int32_t sqlType;
    R cells[kTargetCount];
};

// Columns: CHAR BINARY BIT TINYINT UTINYINT SHORT USHORT LONG ULONG FLOAT
// DOUBLE DATE TIME TIMESTAMP SBIGINT UBIGINT WCHAR. DECIMAL and DOUBLE
// columns are held as NUMERIC and FLOAT values and convert as those.
// clang-format off
constexpr GridRow kGrid[] = {
    {SQL_BIGINT,        {T, B, W, W, W, W, W, W, W, F, A, _, _, _, W, W, T}},
    {SQL_BIT,           {T, B, A, A, A, A, A, A, A, A, A, _, _, _, A, A, T}},
    {SQL_TINYINT,       {T, B, G, A, G, A, G, A, G, A, A, _, _, _, A, G, T}},
    {SQL_SMALLINT,      {T, B, G, G, G, A, G, A, G, A, A, _, _, _, A, G, T}},
    {SQL_INTEGER,       {T, B, G, G, G, G, G, A, G, A, A, _, _, _, A, G, T}},
    {SQL_REAL,          {T, B, L, L, L, L, L, L, L, A, A, _, _, _, L, L, T}},
    {SQL_FLOAT,         {T, B, L, L, L, L, L, L, L, F, A, _, _, _, L, L, T}},
    {SQL_DOUBLE,        {T, B, L, L, L, L, L, L, L, F, A, _, _, _, L, L, T}},
    {SQL_NUMERIC,       {T, B, L, L, L, L, L, L, L, F, A, _, _, _, L, L, T}},
    {SQL_DECIMAL,       {T, B, L, L, L, L, L, L, L, F, A, _, _, _, L, L, T}},
    {SQL_CHAR,          {T, B, P, P, P, P, P, P, P, P, P, P, P, P, P, P, T}},
    {SQL_VARCHAR,       {T, B, P, P, P, P, P, P, P, P, P, P, P, P, P, P, T}},
    {SQL_LONGVARCHAR,   {T, B, P, P, P, P, P, P, P, P, P, P, P, P, P, P, T}},
    {SQL_BINARY,        {T, B, _, _, _, _, _, _, _, _, _, _, _, _, _, _, T}},
    {SQL_VARBINARY,     {T, B, _, _, _, _, _, _, _, _, _, _, _, _, _, _, T}},
    {SQL_LONGVARBINARY, {T, B, _, _, _, _, _, _, _, _, _, _, _, _, _, _, T}},
    {SQL_DATE,          {T, B, _, _, _, _, _, _, _, _, _, A, _, D, _, _, T}},
    {SQL_TIME,          {T, B, _, _, _, _, _, _, _, _, _, _, A, D, _, _, T}},
    {SQL_TIMESTAMP,     {T, B, _, _, _, _, _, _, _, _, _, D, D, A, _, _, T}},
};
// clang-format on

struct CTypeTarget {
    SQLSMALLINT cType;
    ConversionTarget target;
};

// clang-format off
constexpr CTypeTarget kCTypes[] = {
    {SQL_C_CHAR, kToChar},         {SQL_C_BINARY, kToBinary},     {SQL_C_BIT, kToBit},
    {SQL_C_TINYINT, kToTinyInt},   {SQL_C_STINYINT, kToTinyInt},  {SQL_C_UTINYINT, kToUTinyInt},
    {SQL_C_SHORT, kToShort},       {SQL_C_SSHORT, kToShort},      {SQL_C_USHORT, kToUShort},
    {SQL_C_LONG, kToLong},         {SQL_C_SLONG, kToLong},        {SQL_C_ULONG, kToULong},
    {SQL_C_FLOAT, kToFloat},       {SQL_C_DOUBLE, kToDouble},     {SQL_C_DATE, kToDate},
    {SQL_C_TIME, kToTime},         {SQL_C_TIMESTAMP, kToTimestamp},  {SQL_C_SBIGINT, kToSBigInt},
    {SQL_C_UBIGINT, kToUBigInt},
};
// clang-format on

// Target of each C type from SQL_C_UTINYINT (-28) to SQL_C_TIMESTAMP (11),
// -1 for none: SQLGetData and every bound column of a fetch ask for it.
constexpr int kFirstCType = SQL_C_UTINYINT;
constexpr int kLastCType = SQL_C_TIMESTAMP;

// Inverts kCTypes into 40 slots, one for each number from -28 to 11. Numbers in that range without
// an entry keep -1, and int8_t is wide enough for the targets and that mark.
struct CTypeIndex {
    constexpr CTypeIndex() : targets() {
        for (auto& target : targets)
            target = -1;
        for (const CTypeTarget& entry : kCTypes)
            targets[entry.cType - kFirstCType] = int8_t(entry.target);
    }
    int8_t targets[kLastCType - kFirstCType + 1];
};

// Built at compile time, where an entry outside the two bounds is an out-of-range index and stops
// the build.
constexpr CTypeIndex kCTypeIndex;

// Row of each SQL type from SQL_BIT (-7) to SQL_VARCHAR (12), -1 for none.
constexpr int32_t kFirstType = SQL_BIT;
constexpr int32_t kLastType = SQL_VARCHAR;

// Holds grid row numbers by SQL type, so the rows may stand in any order. SQL_INTEGER (4) lands in
// slot 4 + 7 = 11, which holds row 4.
struct RowIndex {
    constexpr RowIndex() : rows() {
        for (auto& row : rows)
            row = -1;
        for (size_t i = 0; i < sizeof kGrid / sizeof kGrid[0]; ++i)
            rows[kGrid[i].sqlType - kFirstType] = int8_t(i);
    }
    int8_t rows[kLastType - kFirstType + 1];
};

constexpr RowIndex kRowIndex;

constexpr unsigned kTargetSizes[kTargetCount] = {0, 0, 1, 1, 1, 2, 2, 4, 4, 4, 8, 6, 6, 16, 8, 8, 0};

}  // namespace

bool SelectConversion(SQLSMALLINT cType, ConversionTarget* target) {
    // The bounds are tested before the array is read. SQL_C_DEFAULT (99) fails them, and *target
    // is left untouched on every refusal.
    if (cType < kFirstCType || cType > kLastCType || kCTypeIndex.targets[cType - kFirstCType] < 0)
        return false;
    *target = ConversionTarget(kCTypeIndex.targets[cType - kFirstCType]);
    return true;
}

ConversionRule RuleFor(int32_t sqlType, ConversionTarget target) {
    // target is checked as well, since it indexes the cells directly.
    if (target >= kTargetCount || sqlType < kFirstType || sqlType > kLastType)
        return R::kNone;
    int row = kRowIndex.rows[sqlType - kFirstType];
    return row < 0 ? R::kNone : kGrid[row].cells[target];
}

unsigned TargetSize(ConversionTarget target) { return target < kTargetCount ? kTargetSizes[target] : 0; }

}  // namespace vordo
