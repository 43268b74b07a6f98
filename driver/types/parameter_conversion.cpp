/*
 * Turns a bound parameter into the bytes sent for its SQL type. Two tables map the C type to a
 * family and the SQL type to a byte form; ConvertParameter then finds the value and its length,
 * refuses pairs without a conversion, and dispatches to the family's converter. All steps share
 * one ParameterContext, whose source, length and target must be set before a converter runs. The
 * remaining functions give array strides, narrow SQL types and wide text lengths from the same
 * rules.
 */
#include "types/parameter_conversion.h"

#include <cstring>

#include "wire/native_lengths.h"
#include "types/parameter_context.h"

namespace vordo {

namespace {

// A type without a row here has no byte form, and ConvertParameter refuses it unless the value is
// NULL.
struct SqlTypeRow {
    int sqlType;
    SqlTarget target;
};

// clang-format off
constexpr SqlTypeRow kSqlTypes[] = {
    {SQL_BIT, {SqlForm::Bit, NL_BIT}},
    {SQL_TINYINT, {SqlForm::TinyInt, NL_TINYINT}},
    {SQL_SMALLINT, {SqlForm::SmallInt, NL_SMALLINT}},
    {SQL_INTEGER, {SqlForm::Integer, NL_INTEGER}},
    {SQL_BIGINT, {SqlForm::BigInt, NL_BIGINT}},
    // Both exact types are sized by the DECIMAL length.
    {SQL_NUMERIC, {SqlForm::Numeric, NL_DECIMAL}},
    {SQL_DECIMAL, {SqlForm::Numeric, NL_DECIMAL}},
    {SQL_REAL, {SqlForm::Real, NL_REAL}},
    {SQL_FLOAT, {SqlForm::Double, NL_FLOAT}},
    {SQL_DOUBLE, {SqlForm::Double, NL_DOUBLE}},
    {SQL_DATE, {SqlForm::Date, NL_DATE}},
    {SQL_TIME, {SqlForm::Time, NL_TIME}},
    {SQL_TIMESTAMP, {SqlForm::Timestamp, NL_TIMESTAMP}},
    {SQL_CHAR, {SqlForm::Char, -1}},
    {SQL_VARCHAR, {SqlForm::Char, -1}},
    {SQL_LONGVARCHAR, {SqlForm::Char, -1}},
    {SQL_BINARY, {SqlForm::Binary, -1}},
    {SQL_VARBINARY, {SqlForm::Binary, -1}},
    {SQL_LONGVARBINARY, {SqlForm::Binary, -1}},
};
// clang-format on

// clang-format off
constexpr CTypeRow kCTypes[] = {
    {SQL_C_BIT, CFamily::Integer, 1, true, true},
    {SQL_C_TINYINT, CFamily::Integer, 1, true, false},
    {SQL_C_STINYINT, CFamily::Integer, 1, true, false},
    {SQL_C_UTINYINT, CFamily::Integer, 1, false, false},
    {SQL_C_SHORT, CFamily::Integer, 2, true, false},
    {SQL_C_SSHORT, CFamily::Integer, 2, true, false},
    {SQL_C_USHORT, CFamily::Integer, 2, false, false},
    {SQL_C_LONG, CFamily::Integer, 4, true, false},
    {SQL_C_SLONG, CFamily::Integer, 4, true, false},
    {SQL_C_ULONG, CFamily::Integer, 4, false, false},
    {SQL_C_SBIGINT, CFamily::Integer, 8, true, false},
    {SQL_C_UBIGINT, CFamily::Integer, 8, false, false},
    {SQL_C_FLOAT, CFamily::Float, 4, true, false},
    {SQL_C_DOUBLE, CFamily::Double, 8, true, false},
    {SQL_C_CHAR, CFamily::Char, 0, false, false},
    {SQL_C_WCHAR, CFamily::WChar, 0, false, false},
    {SQL_C_BINARY, CFamily::Binary, 0, false, false},
    {SQL_C_DATE, CFamily::Date, 0, false, false},
    {SQL_C_TIME, CFamily::Time, 0, false, false},
    {SQL_C_TIMESTAMP, CFamily::Timestamp, 0, false, false},
    {SQL_C_DEFAULT, CFamily::Default, 0, false, false},
};
// clang-format on

constexpr uint32_t kBinaryForms = FormBit(SqlForm::Binary);
constexpr uint32_t kDateTimeForms = FormBit(SqlForm::Date) | FormBit(SqlForm::Time) | FormBit(SqlForm::Timestamp);
constexpr uint32_t kNumericForms = FormBit(SqlForm::Bit) | FormBit(SqlForm::TinyInt) | FormBit(SqlForm::SmallInt) |
                                   FormBit(SqlForm::Integer) | FormBit(SqlForm::BigInt) | FormBit(SqlForm::Numeric) |
                                   FormBit(SqlForm::Real) | FormBit(SqlForm::Double);

// The pairs no conversion exists for.
uint32_t RefusedForms(CFamily family) {
    // The result is a mask of FormBit values. A date or a time may still become a TIMESTAMP, but
    // neither may become the other. Families that return 0 leave the decision to their converter.
    switch (family) {
    case CFamily::Integer:
    case CFamily::Float:
    case CFamily::Double: return kBinaryForms | kDateTimeForms;
    case CFamily::Date: return kNumericForms | kBinaryForms | FormBit(SqlForm::Time);
    case CFamily::Time: return kNumericForms | kBinaryForms | FormBit(SqlForm::Date);
    case CFamily::Timestamp: return kNumericForms | kBinaryForms;
    case CFamily::Char:
    case CFamily::WChar:
    case CFamily::Binary:
    case CFamily::Default: return 0;
    }
    // A family outside the enum refuses every form.
    return ~0u;
}

// Whether the value is read by its length, which may mean measuring it up to
// a terminator. SQL_C_DEFAULT only where the SQL type's own form is a text or
// bytes: a 4-byte INTEGER has no terminator, and scanning for one reads past
// the application's value.
bool UsesLength(CFamily family, const SqlTarget* target) {
    switch (family) {
    case CFamily::Char:
    case CFamily::WChar:
    case CFamily::Binary: return true;
    case CFamily::Default:
        if (!target)
            return false;
        switch (target->form) {
        case SqlForm::Char:
        case SqlForm::Binary:
        // BIGINT and NUMERIC have character data as their default C type, and ConvertFromDefault
        // reads them with ConvertFromChar, so they need a length just as text does.
        case SqlForm::BigInt:
        case SqlForm::Numeric: return true;
        default: return false;
        }
    default: return false;
    }
}

// Text length of the current value in bytes, up to its NUL (two zero bytes
// on a unit boundary for wide text); never past data the record owns, which
// carries no NUL of its own.
size_t TextLength(const BoundParameter& p, const uint8_t* source, bool wide) {
    const char* text = reinterpret_cast<const char*>(source);
    if (!wide)
        return p.ownsCurrent ? strnlen(text, static_cast<size_t>(p.accumulatedLength)) : strlen(text);
    // SIZE_MAX leaves the NUL unit as the only stop for a buffer the application owns.
    return WideTextBytes(source, p.ownsCurrent ? static_cast<size_t>(p.accumulatedLength) : SIZE_MAX);
}

// Null also covers a missing value pointer. Failed means the diagnostic is already queued, so the
// caller only has to return.
enum class LengthOutcome { Value, Null, Failed };

// The value's length from the length pointer (only computed for the C types
// read by length) and whether the parameter is NULL.
LengthOutcome FindLength(ParameterContext& cx, bool readByLength, bool wide) {
    BoundParameter& p = cx.param;
    SQLLEN length = 0;
    bool textLength = false;
    // Without a length pointer the value is neither NULL nor of a stated length, so a text is
    // measured up to its terminator.
    if (!p.currentLength) {
        textLength = true;
    } else {
        SQLLEN l = *p.currentLength;
        if (l == SQL_NULL_DATA)
            return LengthOutcome::Null;
        // The special codes are tested before the general range checks, since they are negative
        // too and would otherwise end as invalid arguments.
        if (l == SQL_NTS) {
            textLength = true;
        } else if (l == SQL_DATA_AT_EXEC) {
            // A supplied length of -1 asks for the data to be measured like a terminated text.
            length = p.SuppliedLength();
            textLength = length == -1;
        } else if (l <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
            // SQL_LEN_DATA_AT_EXEC(n) stores the offset minus n; with the offset of -100, a stored
            // -108 gives back 8.
            length = SQL_LEN_DATA_AT_EXEC_OFFSET - l;
        } else if (l == SQL_DEFAULT_PARAM) {
            // The macro itself yields false; the comma operator discards that and returns the
            // outcome.
            return VORDO_PARAM_FAIL(cx, diag::kProcedures), LengthOutcome::Failed;
        } else if (l < 0) {
            return VORDO_PARAM_FAIL(cx, diag::kInvalidArgument), LengthOutcome::Failed;
        } else {
            length = l;
        }
    }
    // The length codes are judged first, so an invalid length fails even when the value pointer is
    // null.
    cx.source = static_cast<const uint8_t*>(p.currentValue);
    if (!cx.source)
        return LengthOutcome::Null;
    // Fixed-size C types take their size from the type, and cx.length stays 0 for them.
    if (!readByLength)
        return LengthOutcome::Value;
    if (textLength) {
        cx.length = TextLength(p, cx.source, wide);
    } else {
        // Data supplied at execution is never read past what was supplied.
        if (p.ownsCurrent && length > p.accumulatedLength)
            length = p.accumulatedLength;
        // A negative length would turn into a huge size_t, so it counts as empty.
        cx.length = length < 0 ? 0 : static_cast<size_t>(length);
    }
    return LengthOutcome::Value;
}

// SQL_C_DEFAULT reads the value in the SQL type's own C type.
bool ConvertFromDefault(ParameterContext& cx) {
    // These rows match those of kCTypes, so a default value takes the same path through
    // ConvertFromInteger as an explicitly typed one.
    static constexpr CTypeRow kBit{SQL_C_BIT, CFamily::Integer, 1, true, true};
    static constexpr CTypeRow kTinyInt{SQL_C_TINYINT, CFamily::Integer, 1, true, false};
    static constexpr CTypeRow kShort{SQL_C_SHORT, CFamily::Integer, 2, true, false};
    static constexpr CTypeRow kLong{SQL_C_LONG, CFamily::Integer, 4, true, false};
    switch (cx.target.form) {
    case SqlForm::Bit: return ConvertFromInteger(cx, kBit);
    case SqlForm::TinyInt: return ConvertFromInteger(cx, kTinyInt);
    case SqlForm::SmallInt: return ConvertFromInteger(cx, kShort);
    case SqlForm::Integer: return ConvertFromInteger(cx, kLong);
    case SqlForm::Real: return ConvertFromFloating(cx, true);
    case SqlForm::Double: return ConvertFromFloating(cx, false);
    case SqlForm::Date: return ConvertFromDate(cx);
    case SqlForm::Time: return ConvertFromTime(cx);
    case SqlForm::Timestamp: return ConvertFromTimestamp(cx);
    case SqlForm::Binary: return ConvertFromBinary(cx);
    // BIGINT passes its own diagnostic for a text it cannot take; the null in the case below keeps
    // the one for character C types.
    case SqlForm::BigInt: return ConvertFromChar(cx, &diag::kCantConvertNumeric);
    case SqlForm::Numeric:
    case SqlForm::Char: return ConvertFromChar(cx, nullptr);
    }
    // Each SqlForm has a case above, so only a value outside the enum gets here.
    return false;
}

// Runs only after the refusal mask was checked and cx.source is known to be non-null, since the
// converters read the source without testing it.
bool Dispatch(ParameterContext& cx, const CTypeRow& c) {
    switch (c.family) {
    case CFamily::Integer: return ConvertFromInteger(cx, c);
    case CFamily::Float: return ConvertFromFloating(cx, true);
    case CFamily::Double: return ConvertFromFloating(cx, false);
    case CFamily::Char: return ConvertFromChar(cx, nullptr);
    case CFamily::WChar: return ConvertFromWChar(cx);
    case CFamily::Binary: return ConvertFromBinary(cx);
    case CFamily::Date: return ConvertFromDate(cx);
    case CFamily::Time: return ConvertFromTime(cx);
    case CFamily::Timestamp: return ConvertFromTimestamp(cx);
    case CFamily::Default: return ConvertFromDefault(cx);
    }
    return false;
}

}  // namespace

// On failure *target keeps what it held. In ConvertParameter that is a zeroed target, which looks
// like SqlForm::Bit, so the return value has to be checked before the target is used.
bool FindSqlTarget(int sqlType, SqlTarget* target) {
    for (const SqlTypeRow& row : kSqlTypes) {
        if (row.sqlType == sqlType) {
            *target = row.target;
            return true;
        }
    }
    return false;
}

// The pointer refers to the static table and stays valid for the life of the program; null means
// the C type is unknown.
const CTypeRow* FindCType(int cType) {
    for (const CTypeRow& row : kCTypes) {
        if (row.cType == cType)
            return &row;
    }
    return nullptr;
}

// kSqlTypes lists only the narrow character types, so a wide type has to be mapped here before
// FindSqlTarget can find it.
SQLSMALLINT NarrowSqlType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_WCHAR: return SQL_CHAR;
    case SQL_WVARCHAR: return SQL_VARCHAR;
    case SQL_WLONGVARCHAR: return SQL_LONGVARCHAR;
    default: return sqlType;
    }
}

size_t WideTextBytes(const void* text, size_t limit) {
    const uint8_t* bytes = static_cast<const uint8_t*>(text);
    size_t n = 0;
    // Both bytes of a unit must be zero to end the text, because an ASCII letter in UTF-16LE has
    // one zero byte of its own. With a limit of 5 the loop stops at 4, leaving out the half unit.
    while (n + 1 < limit && (bytes[n] != 0 || bytes[n + 1] != 0))
        n += 2;
    return n;
}

size_t ParameterElementSize(const BoundParameter& p) {
    // A negative or zero buffer length counts as 0, so it cannot wrap into a huge stride.
    size_t bufferLength = p.cbValueMax > 0 ? static_cast<size_t>(p.cbValueMax) : 0;
    const CTypeRow* c = FindCType(p.fCType);
    if (!c)
        return bufferLength;
    switch (c->family) {
    case CFamily::Integer: return c->width;
    case CFamily::Float: return sizeof(SQLREAL);
    case CFamily::Double: return sizeof(SQLDOUBLE);
    case CFamily::Date: return sizeof(DATE_STRUCT);
    case CFamily::Time: return sizeof(TIME_STRUCT);
    case CFamily::Timestamp: return sizeof(TIMESTAMP_STRUCT);
    case CFamily::Char:
    case CFamily::WChar:
    case CFamily::Binary: return bufferLength;
    case CFamily::Default: break;
    }
    // Only SQL_C_DEFAULT gets here: its size follows the SQL type, unless that type is unknown or
    // read by length.
    SqlTarget target;
    if (!FindSqlTarget(p.fSqlType, &target) || UsesLength(CFamily::Default, &target))
        return bufferLength;
    switch (target.form) {
    case SqlForm::Bit:
    case SqlForm::TinyInt: return 1;
    case SqlForm::SmallInt: return sizeof(SQLSMALLINT);
    case SqlForm::Integer: return sizeof(SQLINTEGER);
    case SqlForm::Real: return sizeof(SQLREAL);
    case SqlForm::Double: return sizeof(SQLDOUBLE);
    case SqlForm::Date: return sizeof(DATE_STRUCT);
    case SqlForm::Time: return sizeof(TIME_STRUCT);
    case SqlForm::Timestamp: return sizeof(TIMESTAMP_STRUCT);
    default: return bufferLength;
    }
}

bool ConvertParameter(BoundParameter& p, HandleObject& stmt, const uint16_t* nativeLengths) {
    // Released before anything can fail, so each early return leaves no value from an earlier
    // execution.
    p.ReleaseConverted();
    ParameterContext cx(p, stmt, nativeLengths);
    const CTypeRow* c = FindCType(p.fCType);
    bool hasTarget = FindSqlTarget(p.fSqlType, &cx.target);
    // An unknown C type is not read by length, so no terminator is searched for in data of unknown
    // layout; it is refused below.
    switch (FindLength(cx, c && UsesLength(c->family, hasTarget ? &cx.target : nullptr),
                       c && c->family == CFamily::WChar)) {
    case LengthOutcome::Failed: return false;
    // NULL succeeds before the pair of types is checked, so it passes even for a pair that has no
    // conversion. The flag stays as ReleaseConverted left it.
    case LengthOutcome::Null: return true;
    case LengthOutcome::Value: break;
    }
    // A type without a conversion is refused: sending nothing beats sending
    // a value left over from an earlier execution.
    if (!c || !hasTarget || (RefusedForms(c->family) & FormBit(cx.target.form)))
        return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    if (!Dispatch(cx, *c)) {
        // A converter may already have taken a buffer when it fails, so the release is repeated.
        p.ReleaseConverted();
        return false;
    }
    // The flag is cleared last, once a complete value exists.
    p.convertedNull = false;
    return true;
}

}  // namespace vordo
