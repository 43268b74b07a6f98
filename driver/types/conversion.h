// The C types a result value can be delivered in, the rule that the grid
// names for each pair of SQL type and C type, and the conversion results.
#pragma once

#include <cstdint>

#include <sql.h>
#include <sqlext.h>

namespace vordo {

// Outcome of a conversion operation.
constexpr int CONV_LOST = 0;       // not deliverable: "22003"
constexpr int CONV_OK = 1;         // delivered whole
constexpr int CONV_TRUNCATED = 2;  // delivered cut short: "01004"
// The finer outcomes, each with a record of its own (ReportConversion).
constexpr int CONV_FRACTION = 3;       // delivered without its fraction: "01S07"
constexpr int CONV_NOT_NUMBER = 4;     // a text that is no number: "22005"
constexpr int CONV_NOT_DATE = 5;       // a text that is no date: "22005"
constexpr int CONV_NOT_TIME = 6;       // ... no time: "22005"
constexpr int CONV_NOT_TIMESTAMP = 7;  // ... no date, time or timestamp: "22005"
constexpr int CONV_BAD_DATE = 8;       // a day the calendar lacks: "22008"
constexpr int CONV_BAD_TIME = 9;       // a time no day has: "22008"

// The outcome among the first three, for a caller that knows those only:
// the refusals are CONV_LOST, CONV_FRACTION is CONV_TRUNCATED.
constexpr int CoarseOutcome(int outcome) {
    return outcome == CONV_OK || outcome == CONV_TRUNCATED ? outcome
           : outcome == CONV_FRACTION                      ? CONV_TRUNCATED
           : outcome < 0                                   ? outcome
                                                           : CONV_LOST;
}

// The targets, one per conversion operation, in the grid's column order.
enum ConversionTarget : uint8_t {
    kToChar,
    kToBinary,
    kToBit,
    kToTinyInt,
    kToUTinyInt,
    kToShort,
    kToUShort,
    kToLong,
    kToULong,
    kToFloat,
    kToDouble,
    kToDate,
    kToTime,
    kToTimestamp,
    // The 64-bit integers ODBC 3 applications bind (pyodbc reads every
    // BIGINT column as SQL_C_SBIGINT).
    kToSBigInt,
    kToUBigInt,
    // UTF-16 text of wide applications: the text kToChar gives, converted.
    kToWChar,
    kTargetCount
};

enum class ConversionRule : uint8_t {
    kNone,      // the class has no such operation: CONV_LOST
    kText,      // ToChar of the value's text
    kBytes,     // ToBinary of the held form
    kAsIs,      // the held value in the C type
    kRange,     // integer source checked against the target's range
    kWord,      // BIGINT checked on its words
    kReal,      // floating source truncated toward zero
    kFloat,     // nearest single within the single range
    kParsed,    // a text read as a number, date or time
    kDateTime,  // between date, time and timestamp
};

// The target of a C type; false for types the driver does not deliver
// (SQL_C_DEFAULT included: its mapping belongs to the caller).
bool SelectConversion(SQLSMALLINT cType, ConversionTarget* target);

// The grid cell; kNone for SQL types without a typed value class.
ConversionRule RuleFor(int32_t sqlType, ConversionTarget target);

// Bytes a fixed-size target writes; 0 for CHAR, WCHAR and BINARY.
unsigned TargetSize(ConversionTarget target);

}  // namespace vordo
