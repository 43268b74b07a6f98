/*
 * Supplies the engine SQL that a scalar function or a CONVERT type name is rewritten to, from one
 * constant table per dialect and one list of types. A spelling is a template: $1 to $9 stand for
 * the arguments, $U and $D for the quoted user and data source, and Translator::Expand fills them
 * in. The rows that translate calls are also the ones EscapeFunctionMasks reads, so a row added or
 * dropped changes both what is accepted and what is reported. Nothing here changes at run time,
 * and the pointers handed out refer to static data that lives as long as the program.
 */
#include "escapes/escape_functions.h"

#include <cctype>
#include <cstring>

namespace vordad {

namespace {

using G = FunctionGroup;

// The bits of the information masks, as ODBC 2.0 numbers them.
// clang-format off
enum : uint32_t {
    // The values are fixed by ODBC, so the holes at 0x8000 and 0x20000 must stay: closing them
    // would make applications read the wrong function from the mask. LOCATE has two bits,
    // kStrLocate for the form with a start position and kStrLocate2 for the form without one.
    kStrConcat = 0x1, kStrInsert = 0x2, kStrLeft = 0x4, kStrLtrim = 0x8, kStrLength = 0x10, kStrLocate = 0x20,
    kStrLcase = 0x40, kStrRepeat = 0x80, kStrReplace = 0x100, kStrRight = 0x200, kStrRtrim = 0x400,
    kStrSubstring = 0x800, kStrUcase = 0x1000, kStrAscii = 0x2000, kStrChar = 0x4000, kStrLocate2 = 0x10000,
    kStrSpace = 0x40000,
};
enum : uint32_t {
    // Both tables have a row for each of these 24 bits, so the numeric mask comes out as 0xFFFFFF
    // for either dialect.
    kNumAbs = 0x1, kNumAcos = 0x2, kNumAsin = 0x4, kNumAtan = 0x8, kNumAtan2 = 0x10, kNumCeiling = 0x20,
    kNumCos = 0x40, kNumCot = 0x80, kNumExp = 0x100, kNumFloor = 0x200, kNumLog = 0x400, kNumMod = 0x800,
    kNumSign = 0x1000, kNumSin = 0x2000, kNumSqrt = 0x4000, kNumTan = 0x8000, kNumPi = 0x10000, kNumRand = 0x20000,
    kNumDegrees = 0x40000, kNumLog10 = 0x80000, kNumPower = 0x100000, kNumRadians = 0x200000, kNumRound = 0x400000,
    kNumTruncate = 0x800000,
};
enum : uint32_t {
    // 0x2000 and 0x4000 have no name here and no row in the tables, so the mask leaves them clear
    // and comes out as 0x19FFF.
    kTdNow = 0x1, kTdCurdate = 0x2, kTdDayOfMonth = 0x4, kTdDayOfWeek = 0x8, kTdDayOfYear = 0x10, kTdMonth = 0x20,
    kTdQuarter = 0x40, kTdWeek = 0x80, kTdYear = 0x100, kTdCurtime = 0x200, kTdHour = 0x400, kTdMinute = 0x800,
    kTdSecond = 0x1000, kTdDayName = 0x8000, kTdMonthName = 0x10000,
};
enum : uint32_t { kSysUsername = 0x1, kSysDbname = 0x2, kSysIfnull = 0x4 };
// CONVERT has no row in the function tables, since its second argument is a type name rather than
// a value; its bit is therefore set by hand in EscapeFunctionMasks.
constexpr uint32_t kCvtConvert = 0x1;
// clang-format on

// Week of the year, weeks starting on Sunday and the week of 1 January
// the first: from the day of the year (J, from 1) and of the week (W, 0
// for Sunday).
#define VORDO_WEEK(J, W) "((" J "-1+((" W "-" J "+1)%7+7)%7)/7+1)"

// The format f must be a string literal, as it is joined to its neighbours at compile time.
// strftime returns zero-padded text such as '03'; the cast makes it the number 3, which the
// additions, the integer divisions and the CASE comparisons built on it need. A value SQLite
// cannot read as a date gives NULL, which passes through the cast.
#define VORDO_SQLITE_PART(f) "CAST(strftime('" f "',$1) AS INTEGER)"
// SQLite's %w counts from 0 for Sunday, unlike ODBC's DAYOFWEEK, whose row adds 1. With no ELSE, a
// NULL date gives a NULL name. The outer parentheses let the CASE stand inside a larger
// expression.
#define VORDO_SQLITE_DAY_NAME \
    "(CASE " VORDO_SQLITE_PART("%w") " WHEN 0 THEN 'Sunday' WHEN 1 THEN 'Monday' WHEN 2 THEN 'Tuesday' WHEN 3 THEN " \
    "'Wednesday' WHEN 4 THEN 'Thursday' WHEN 5 THEN 'Friday' WHEN 6 THEN 'Saturday' END)"
// The WHEN values are integers, so this works only because the part is cast: the text '09' would
// not equal 9.
#define VORDO_SQLITE_MONTH_NAME \
    "(CASE " VORDO_SQLITE_PART("%m") " WHEN 1 THEN 'January' WHEN 2 THEN 'February' WHEN 3 THEN 'March' WHEN 4 THEN " \
    "'April' WHEN 5 THEN 'May' WHEN 6 THEN 'June' WHEN 7 THEN 'July' WHEN 8 THEN 'August' WHEN 9 THEN "        \
    "'September' WHEN 10 THEN 'October' WHEN 11 THEN 'November' WHEN 12 THEN 'December' END)"

// clang-format off
const EscapeFunction kSqlite[] = {
    {"ASCII", G::String, kStrAscii, 1, "unicode($1)"},
    {"CHAR", G::String, kStrChar, 1, "char($1)"},
    {"CONCAT", G::String, kStrConcat, 2, "($1||$2)"},
    {"INSERT", G::String, kStrInsert, 4, "(substr($1,1,($2)-1)||$4||substr($1,($2)+($3)))"},
    {"LCASE", G::String, kStrLcase, 1, "lower($1)"},
    {"LEFT", G::String, kStrLeft, 2, "substr($1,1,$2)"},
    {"LENGTH", G::String, kStrLength, 1, "length(rtrim($1,' '))"},
    {"LOCATE", G::String, kStrLocate2, 2, "instr($2,$1)"},
    {"LOCATE", G::String, kStrLocate, 3,
     "(CASE WHEN instr(substr($2,$3),$1)>0 THEN instr(substr($2,$3),$1)+($3)-1 ELSE 0 END)"},
    {"LTRIM", G::String, kStrLtrim, 1, "ltrim($1,' ')"},
    {"REPEAT", G::String, kStrRepeat, 2, "(CASE WHEN ($2)<=0 THEN '' ELSE replace(printf('%.*c',$2,'x'),'x',$1) END)"},
    {"REPLACE", G::String, kStrReplace, 3, "replace($1,$2,$3)"},
    {"RIGHT", G::String, kStrRight, 2, "(CASE WHEN ($2)>0 THEN substr($1,-($2)) ELSE '' END)"},
    {"RTRIM", G::String, kStrRtrim, 1, "rtrim($1,' ')"},
    {"SPACE", G::String, kStrSpace, 1, "printf('%*s',$1,'')"},
    {"SUBSTRING", G::String, kStrSubstring, 2, "substr($1,$2)"},
    {"SUBSTRING", G::String, kStrSubstring, 3, "substr($1,$2,$3)"},
    {"UCASE", G::String, kStrUcase, 1, "upper($1)"},

    {"ABS", G::Numeric, kNumAbs, 1, "abs($1)"},
    {"ACOS", G::Numeric, kNumAcos, 1, "acos($1)"},
    {"ASIN", G::Numeric, kNumAsin, 1, "asin($1)"},
    {"ATAN", G::Numeric, kNumAtan, 1, "atan($1)"},
    {"ATAN2", G::Numeric, kNumAtan2, 2, "atan2($1,$2)"},
    {"CEILING", G::Numeric, kNumCeiling, 1, "ceiling($1)"},
    {"COS", G::Numeric, kNumCos, 1, "cos($1)"},
    {"COT", G::Numeric, kNumCot, 1, "(1.0/tan($1))"},
    {"DEGREES", G::Numeric, kNumDegrees, 1, "degrees($1)"},
    {"EXP", G::Numeric, kNumExp, 1, "exp($1)"},
    {"FLOOR", G::Numeric, kNumFloor, 1, "floor($1)"},
    {"LOG", G::Numeric, kNumLog, 1, "ln($1)"},
    {"LOG10", G::Numeric, kNumLog10, 1, "log10($1)"},
    {"MOD", G::Numeric, kNumMod, 2, "(($1)%($2))"},
    {"PI", G::Numeric, kNumPi, 0, "pi()"},
    {"POWER", G::Numeric, kNumPower, 2, "power($1,$2)"},
    {"RADIANS", G::Numeric, kNumRadians, 1, "radians($1)"},
    // random() is a signed 64-bit integer; its top 53 bits make [0, 1).
    {"RAND", G::Numeric, kNumRand, 0, "(((random()>>11)+4503599627370496)/9007199254740992.0)"},
    {"ROUND", G::Numeric, kNumRound, 2, "round($1,$2)"},
    {"SIGN", G::Numeric, kNumSign, 1, "sign($1)"},
    {"SIN", G::Numeric, kNumSin, 1, "sin($1)"},
    {"SQRT", G::Numeric, kNumSqrt, 1, "sqrt($1)"},
    {"TAN", G::Numeric, kNumTan, 1, "tan($1)"},
    {"TRUNCATE", G::Numeric, kNumTruncate, 2, "(trunc(($1)*power(10,$2))/power(10,$2))"},

    {"NOW", G::TimeDate, kTdNow, 0, "datetime('now','localtime')"},
    {"CURDATE", G::TimeDate, kTdCurdate, 0, "date('now','localtime')"},
    {"CURTIME", G::TimeDate, kTdCurtime, 0, "time('now','localtime')"},
    {"DAYOFMONTH", G::TimeDate, kTdDayOfMonth, 1, VORDO_SQLITE_PART("%d")},
    {"DAYOFWEEK", G::TimeDate, kTdDayOfWeek, 1, "(" VORDO_SQLITE_PART("%w") "+1)"},
    {"DAYOFYEAR", G::TimeDate, kTdDayOfYear, 1, VORDO_SQLITE_PART("%j")},
    {"MONTH", G::TimeDate, kTdMonth, 1, VORDO_SQLITE_PART("%m")},
    {"QUARTER", G::TimeDate, kTdQuarter, 1, "((" VORDO_SQLITE_PART("%m") "+2)/3)"},
    {"WEEK", G::TimeDate, kTdWeek, 1, VORDO_WEEK(VORDO_SQLITE_PART("%j"), VORDO_SQLITE_PART("%w"))},
    {"YEAR", G::TimeDate, kTdYear, 1, VORDO_SQLITE_PART("%Y")},
    {"HOUR", G::TimeDate, kTdHour, 1, VORDO_SQLITE_PART("%H")},
    {"MINUTE", G::TimeDate, kTdMinute, 1, VORDO_SQLITE_PART("%M")},
    {"SECOND", G::TimeDate, kTdSecond, 1, VORDO_SQLITE_PART("%S")},
    {"DAYNAME", G::TimeDate, kTdDayName, 1, VORDO_SQLITE_DAY_NAME},
    {"MONTHNAME", G::TimeDate, kTdMonthName, 1, VORDO_SQLITE_MONTH_NAME},

    {"USERNAME", G::System, kSysUsername, 0, "$U"},
    {"DBNAME", G::System, kSysDbname, 0, "$D"},
    {"IFNULL", G::System, kSysIfnull, 2, "coalesce($1,$2)"},
};

// The cast to integer makes the divisions in VORDO_WEEK drop their remainder. doy counts from 1
// and dow from 0 for Sunday, as that macro expects. For Sunday 3 January, J is 3 and W is 0:
// (0-3+1)%7 is -2, adding 7 gives 5, the weekday of 1 January (Friday), and (3-1+5)/7+1 is 2, so
// that Sunday opens week 2.
#define VORDO_PG_DATE_PART(f) "CAST(extract(" f " from CAST($1 AS date)) AS integer)"
#define VORDO_PG_TIME_PART(f) "CAST(floor(extract(" f " from CAST($1 AS time))) AS integer)"

// Holds the same names, argument counts and bits as kSqlite; only the spellings differ. Expand
// scans the spelling but not the arguments it inserts, so a client's parameter already written as
// $1 is not mistaken for a placeholder. LOCATE with a start searches the tail and shifts the
// result back: for 'b' in 'abcb' from 3, the tail 'cb' gives 2, and 2+3-1 is 4. ROUND and TRUNCATE
// cast to numeric because PostgreSQL has no form of round or trunc with a digit count for double
// precision.
const EscapeFunction kPostgres[] = {
    {"ASCII", G::String, kStrAscii, 1, "ascii($1)"},
    {"CHAR", G::String, kStrChar, 1, "chr($1)"},
    {"CONCAT", G::String, kStrConcat, 2, "($1||$2)"},
    {"INSERT", G::String, kStrInsert, 4, "overlay($1 placing $4 from $2 for $3)"},
    {"LCASE", G::String, kStrLcase, 1, "lower($1)"},
    {"LEFT", G::String, kStrLeft, 2, "left($1,$2)"},
    {"LENGTH", G::String, kStrLength, 1, "length(rtrim($1,' '))"},
    {"LOCATE", G::String, kStrLocate2, 2, "strpos($2,$1)"},
    {"LOCATE", G::String, kStrLocate, 3,
     "(CASE WHEN strpos(substr($2,$3),$1)>0 THEN strpos(substr($2,$3),$1)+($3)-1 ELSE 0 END)"},
    {"LTRIM", G::String, kStrLtrim, 1, "ltrim($1,' ')"},
    {"REPEAT", G::String, kStrRepeat, 2, "repeat($1,$2)"},
    {"REPLACE", G::String, kStrReplace, 3, "replace($1,$2,$3)"},
    {"RIGHT", G::String, kStrRight, 2, "right($1,$2)"},
    {"RTRIM", G::String, kStrRtrim, 1, "rtrim($1,' ')"},
    {"SPACE", G::String, kStrSpace, 1, "repeat(' ',$1)"},
    {"SUBSTRING", G::String, kStrSubstring, 2, "substr($1,$2)"},
    {"SUBSTRING", G::String, kStrSubstring, 3, "substr($1,$2,$3)"},
    {"UCASE", G::String, kStrUcase, 1, "upper($1)"},

    {"ABS", G::Numeric, kNumAbs, 1, "abs($1)"},
    {"ACOS", G::Numeric, kNumAcos, 1, "acos($1)"},
    {"ASIN", G::Numeric, kNumAsin, 1, "asin($1)"},
    {"ATAN", G::Numeric, kNumAtan, 1, "atan($1)"},
    {"ATAN2", G::Numeric, kNumAtan2, 2, "atan2($1,$2)"},
    {"CEILING", G::Numeric, kNumCeiling, 1, "ceiling($1)"},
    {"COS", G::Numeric, kNumCos, 1, "cos($1)"},
    {"COT", G::Numeric, kNumCot, 1, "cot($1)"},
    {"DEGREES", G::Numeric, kNumDegrees, 1, "degrees($1)"},
    {"EXP", G::Numeric, kNumExp, 1, "exp($1)"},
    {"FLOOR", G::Numeric, kNumFloor, 1, "floor($1)"},
    {"LOG", G::Numeric, kNumLog, 1, "ln($1)"},
    {"LOG10", G::Numeric, kNumLog10, 1, "log10($1)"},
    {"MOD", G::Numeric, kNumMod, 2, "mod($1,$2)"},
    {"PI", G::Numeric, kNumPi, 0, "pi()"},
    {"POWER", G::Numeric, kNumPower, 2, "power($1,$2)"},
    {"RADIANS", G::Numeric, kNumRadians, 1, "radians($1)"},
    {"RAND", G::Numeric, kNumRand, 0, "random()"},
    {"ROUND", G::Numeric, kNumRound, 2, "round(CAST($1 AS numeric),$2)"},
    {"SIGN", G::Numeric, kNumSign, 1, "sign($1)"},
    {"SIN", G::Numeric, kNumSin, 1, "sin($1)"},
    {"SQRT", G::Numeric, kNumSqrt, 1, "sqrt($1)"},
    {"TAN", G::Numeric, kNumTan, 1, "tan($1)"},
    {"TRUNCATE", G::Numeric, kNumTruncate, 2, "trunc(CAST($1 AS numeric),$2)"},

    {"NOW", G::TimeDate, kTdNow, 0, "localtimestamp(0)"},
    {"CURDATE", G::TimeDate, kTdCurdate, 0, "current_date"},
    {"CURTIME", G::TimeDate, kTdCurtime, 0, "localtime(0)"},
    {"DAYOFMONTH", G::TimeDate, kTdDayOfMonth, 1, VORDO_PG_DATE_PART("day")},
    {"DAYOFWEEK", G::TimeDate, kTdDayOfWeek, 1, "(" VORDO_PG_DATE_PART("dow") "+1)"},
    {"DAYOFYEAR", G::TimeDate, kTdDayOfYear, 1, VORDO_PG_DATE_PART("doy")},
    {"MONTH", G::TimeDate, kTdMonth, 1, VORDO_PG_DATE_PART("month")},
    {"QUARTER", G::TimeDate, kTdQuarter, 1, VORDO_PG_DATE_PART("quarter")},
    {"WEEK", G::TimeDate, kTdWeek, 1, VORDO_WEEK(VORDO_PG_DATE_PART("doy"), VORDO_PG_DATE_PART("dow"))},
    {"YEAR", G::TimeDate, kTdYear, 1, VORDO_PG_DATE_PART("year")},
    {"HOUR", G::TimeDate, kTdHour, 1, VORDO_PG_TIME_PART("hour")},
    {"MINUTE", G::TimeDate, kTdMinute, 1, VORDO_PG_TIME_PART("minute")},
    {"SECOND", G::TimeDate, kTdSecond, 1, VORDO_PG_TIME_PART("second")},
    {"DAYNAME", G::TimeDate, kTdDayName, 1, "to_char(CAST($1 AS date),'FMDay')"},
    {"MONTHNAME", G::TimeDate, kTdMonthName, 1, "to_char(CAST($1 AS date),'FMMonth')"},

    {"USERNAME", G::System, kSysUsername, 0, "current_user"},
    {"DBNAME", G::System, kSysDbname, 0, "current_database()"},
    {"IFNULL", G::System, kSysIfnull, 2, "coalesce($1,$2)"},
};

// Each type needs a spelling for both dialects. Only $1, the value, may appear in them: Expand is
// told of one argument, so a $2 would be written out as it stands.
struct ConvertType {
    // Must be in upper case, because SameName folds only the client's side.
    const char* odbc;
    // SQLite has no date or time column types, so those rows call date(), time() and datetime(),
    // which return text.
    const char* sqlite;
    // PostgreSQL has no one-byte integer, hence smallint for SQL_TINYINT. SQL_CHAR becomes varchar
    // because a cast to plain char means char(1) and would cut the value to one character.
    const char* postgres;
};

// ODBC 2.0's type names, and the wide and typed names of later versions
// that applications also write.
const ConvertType kConvertTypes[] = {
    {"SQL_BIGINT", "CAST($1 AS INTEGER)", "CAST($1 AS bigint)"},
    {"SQL_BINARY", "CAST($1 AS BLOB)", "CAST($1 AS bytea)"},
    {"SQL_BIT", "(CAST($1 AS INTEGER)<>0)", "CAST($1 AS boolean)"},
    {"SQL_CHAR", "CAST($1 AS TEXT)", "CAST($1 AS varchar)"},
    {"SQL_DATE", "date($1)", "CAST($1 AS date)"},
    {"SQL_DECIMAL", "CAST($1 AS NUMERIC)", "CAST($1 AS numeric)"},
    {"SQL_DOUBLE", "CAST($1 AS REAL)", "CAST($1 AS double precision)"},
    {"SQL_FLOAT", "CAST($1 AS REAL)", "CAST($1 AS double precision)"},
    {"SQL_INTEGER", "CAST($1 AS INTEGER)", "CAST($1 AS integer)"},
    {"SQL_LONGVARBINARY", "CAST($1 AS BLOB)", "CAST($1 AS bytea)"},
    {"SQL_LONGVARCHAR", "CAST($1 AS TEXT)", "CAST($1 AS text)"},
    {"SQL_NUMERIC", "CAST($1 AS NUMERIC)", "CAST($1 AS numeric)"},
    {"SQL_REAL", "CAST($1 AS REAL)", "CAST($1 AS real)"},
    {"SQL_SMALLINT", "CAST($1 AS INTEGER)", "CAST($1 AS smallint)"},
    {"SQL_TIME", "time($1)", "CAST($1 AS time)"},
    {"SQL_TIMESTAMP", "datetime($1)", "CAST($1 AS timestamp)"},
    {"SQL_TINYINT", "CAST($1 AS INTEGER)", "CAST($1 AS smallint)"},
    {"SQL_VARBINARY", "CAST($1 AS BLOB)", "CAST($1 AS bytea)"},
    {"SQL_VARCHAR", "CAST($1 AS TEXT)", "CAST($1 AS varchar)"},
    {"SQL_WCHAR", "CAST($1 AS TEXT)", "CAST($1 AS varchar)"},
    {"SQL_WVARCHAR", "CAST($1 AS TEXT)", "CAST($1 AS varchar)"},
    {"SQL_WLONGVARCHAR", "CAST($1 AS TEXT)", "CAST($1 AS text)"},
    {"SQL_TYPE_DATE", "date($1)", "CAST($1 AS date)"},
    {"SQL_TYPE_TIME", "time($1)", "CAST($1 AS time)"},
    {"SQL_TYPE_TIMESTAMP", "datetime($1)", "CAST($1 AS timestamp)"},
};
// clang-format on

bool SameName(const char* upper, const std::string& name) {
    // Compares without regard to the case of name; upper has to be in upper case already, or it
    // can never match.
    size_t n = std::strlen(upper);
    // Equal lengths keep name[i] in range below, and stop LOG from matching LOG10.
    if (n != name.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != upper[i])
            return false;
    return true;
}

}  // namespace

// The count is taken here, where the arrays' sizes are still known; the returned pointer alone
// does not carry it.
const EscapeFunction* EscapeFunctions(SqlDialect dialect, size_t& count) {
    if (dialect == SqlDialect::Postgres) {
        count = sizeof kPostgres / sizeof kPostgres[0];
        return kPostgres;
    }
    // Every dialect other than Postgres gets the SQLite table.
    count = sizeof kSqlite / sizeof kSqlite[0];
    return kSqlite;
}

// Finds the row by name and argument count together, since LOCATE and SUBSTRING each have two
// rows. SUBSTRING with 3 arguments passes over the row for 2 and returns the next; with 4 it
// returns null but sets nameKnown, so the caller can complain of the count rather than of an
// unknown function.
const EscapeFunction* FindEscapeFunction(SqlDialect dialect, const std::string& name, size_t arguments,
                                         bool& nameKnown) {
    size_t count = 0;
    const EscapeFunction* table = EscapeFunctions(dialect, count);
    // Cleared first, so the answer does not depend on what the caller's variable held.
    nameKnown = false;
    for (size_t i = 0; i < count; ++i) {
        if (!SameName(table[i].name, name))
            continue;
        // Set before the count is compared, and the search goes on after a wrong count because a
        // later row may take the same name with another number of arguments.
        nameKnown = true;
        if (table[i].arguments == arguments)
            return &table[i];
    }
    return nullptr;
}

// Matches the whole type name in any case: sql_integer finds CAST($1 AS integer) for PostgreSQL,
// while SQL_CHAR(10) finds nothing. Null means an unknown type, which Translator::Function reports
// as a syntax error.
const char* ConvertSpelling(SqlDialect dialect, const std::string& typeName) {
    for (const ConvertType& t : kConvertTypes)
        if (SameName(t.odbc, typeName))
            return dialect == SqlDialect::Postgres ? t.postgres : t.sqlite;
    return nullptr;
}

// Builds each mask by OR-ing the bits of the dialect's rows, so the two SUBSTRING rows sharing one
// bit do no harm, while the two LOCATE rows add one bit each.
EscapeMasks EscapeFunctionMasks(SqlDialect dialect) {
    // The masks are only added to below, so their members have to start at zero.
    EscapeMasks masks;
    size_t count = 0;
    const EscapeFunction* table = EscapeFunctions(dialect, count);
    for (size_t i = 0; i < count; ++i) {
        // A new function group needs a case here; without one its rows would still translate but
        // their bits would go unreported.
        switch (table[i].group) {
        case G::String: masks.string |= table[i].bit; break;
        case G::Numeric: masks.numeric |= table[i].bit; break;
        case G::TimeDate: masks.timeDate |= table[i].bit; break;
        case G::System: masks.system |= table[i].bit; break;
        }
    }
    // Holds for both dialects, as every row of kConvertTypes has a spelling for each.
    masks.convert = kCvtConvert;
    return masks;
}

}  // namespace vordad
