/*
 * Holds the answers to SQLGetInfo as two constant tables, one row an item, built at compile time
 * by small row makers. A row either carries its number or text itself or names the source from
 * which the caller reads it at run time; Fact marks the rows that a server report may override.
 * FindInfoItem searches the ODBC 2 table, then the ODBC 3 one, and returns a pointer into static
 * data, which stays valid and is not the caller's to free.
 */
#include "info/info_items.h"

#include <sqlext.h>

namespace vordo {

namespace {

// Takes v as 32 bits because the rows share one value field, but GetInfo hands out the low 16
// bits: v must not exceed 65535, as 65536 would arrive as 0.
constexpr InfoItem Int16(uint16_t n, const char* name, uint32_t v) {
    return {n, name, InfoClass::Int16, InfoSource::Constant, v, nullptr};
}
// Masks belong here: kDates, 229376, would arrive as 32768 from an Int16 row.
constexpr InfoItem Int32(uint16_t n, const char* name, uint32_t v) {
    return {n, name, InfoClass::Int32, InfoSource::Constant, v, nullptr};
}
// Keeps the pointer, not the characters, so text has to be a literal or another static array. It
// must not be null, since ItemText measures it with strlen.
constexpr InfoItem Text(uint16_t n, const char* name, const char* text) {
    return {n, name, InfoClass::Text, InfoSource::Constant, 0, text};
}
// The row's own text is null, so source must be one that ItemText reads from the connection.
// Constant would reach strlen with null, and DriverFile can fall back to the row's text, which is
// why SQL_DRIVER_NAME is written out in full.
constexpr InfoItem TextOf(uint16_t n, const char* name, InfoSource source) {
    return {n, name, InfoClass::Text, source, 0, nullptr};
}
// Handles are known only at run time, so HandleValue finds them by source. StatementHandle is the
// exception: GetInfo answers it before the item stage and leaves the buffer as it is.
constexpr InfoItem HandleOf(uint16_t n, const char* name, InfoSource source) {
    return {n, name, InfoClass::Handle, source, 0, nullptr};
}

// An item the server may report (server-facts); the row stays the value
// without such a report.
constexpr InfoItem Fact(InfoItem item) {
    // item is a copy, so this can wrap any row maker. The row's class must match the type the
    // server sends, or ServerFactOf drops the report and the row's value is used.
    item.fromServer = true;
    return item;
}

// Despite the name, the character types are among these targets. The ten lowest bits make 1023,
// and bit, tinyint and bigint add 4096, 8192 and 16384: 29695. Binary and date types are left out.
constexpr uint32_t kNumbers = SQL_CVT_CHAR | SQL_CVT_NUMERIC | SQL_CVT_DECIMAL | SQL_CVT_INTEGER | SQL_CVT_SMALLINT |
                              SQL_CVT_FLOAT | SQL_CVT_REAL | SQL_CVT_DOUBLE | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR |
                              SQL_CVT_BIT | SQL_CVT_TINYINT | SQL_CVT_BIGINT;
// 1 + 256 + 512 = 769; the date row joins it with kDates to 230145.
constexpr uint32_t kChars = SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR;
constexpr uint32_t kDates = SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP;

// A type added to or dropped from a mask stops the build here instead of silently changing what
// applications are told.
static_assert(kNumbers == 29695 && kChars == 769 && kDates == 229376, "conversion masks");

// An array and not a pointer, so that sizeof gives the size of the text. Adjacent literals are
// joined with nothing between them: each piece but the last needs its closing comma, or CHAR and
// CHECK would become CHARCHECK.
constexpr char kKeywordList[] =
    "ABS,ACOS,ALL,ALTER,AND,ANY,AS,ASC,ASCII,ASIN,ATAN,ATAN2,AVG,BETWEEN,BY,CASCADE,CEIL,CHAR,"
    "CHECK,CONCAT,CONVERT,COS,COT,COUNT,CREATE,CURDATE,CURRENT,CURTIME,DATABASE,DATE,DAYOFMONTH,"
    "DAYOFWEEK,DAYOFYEAR,DEFAULT,DELETE,DESC,DESCRIBE,DISTINCT,DOUBLE,DROP,ESCAPE,EXISTS,EXP,FIELD,"
    "FLOAT,FLOOR,FN,FOR,FORMAT,FOREIGN,FROM,GRANT,GROUP,HAVING,HOUR,IFNULL,IN,INDEX,INSERT,INTEGER,"
    "INT,INTO,IS,JOIN,KEY,LCASE,LEFT,LENGTH,LIKE,LOCATE,LOG,LTRIM,MAX,MICROSOFT,MIN,MINUTE,MOD,"
    "MONTH,NOT,NOW,NULL,ODBC,OF,ON,OPTION,OR,ORDER,OUTER,PI,PRIMARY,PRODUCT,PUBLIC,QUARTER,RAND,"
    "REFERENCES,REPEAT,REPLACE,RESTRICT,REVOKE,RIGHT,RTRIM,SECOND,SELECT,SET,SIGN,SIN,SMALLINT,"
    "SQRT,SUBSTR,SUM,TABLE,TAN,TIME,TIMESTAMP,TO,UCASE,UNION,UNIQUE,UPDATE,USER,VALUES,VENDOR,"
    "VIEW,WEEK,WHERE,WITH,XOR,YEAR";
// sizeof counts the closing NUL, hence the 1 taken off. An edit to the list has to change 757 as
// well; one lost comma gives 756.
static_assert(sizeof kKeywordList - 1 == 757, "keyword list");

// Numbers 0 to 114 stand in order and 65003 follows as the 116th row, but the lookup compares
// numbers, not positions. Each name must begin with SQL_, because the trace skips its first four
// characters. In a Fact row the value is the fallback: SQL_MAX_STATEMENT_LEN answers 2047 unless
// the server reports it.
constexpr InfoItem kOdbc2Items[] = {
    Int16(0, "SQL_ACTIVE_CONNECTIONS", 32),
    Int16(1, "SQL_ACTIVE_STATEMENTS", 16),
    TextOf(2, "SQL_DATA_SOURCE_NAME", InfoSource::DataSource),
    HandleOf(3, "SQL_DRIVER_HDBC", InfoSource::ConnectionHandle),
    HandleOf(4, "SQL_DRIVER_HENV", InfoSource::EnvironmentHandle),
    HandleOf(5, "SQL_DRIVER_HSTMT", InfoSource::StatementHandle),
    {6, "SQL_DRIVER_NAME", InfoClass::Text, InfoSource::DriverFile, 0, "libvordodbc.so"},
    Text(7, "SQL_DRIVER_VER", "02.01.0004"),
    Int32(8, "SQL_FETCH_DIRECTION", SQL_FD_FETCH_NEXT),
    Int16(9, "SQL_ODBC_API_CONFORMANCE", SQL_OAC_LEVEL1),
    // The driver manager answers this one; asked directly, the driver gives
    // the ODBC version it conforms to.
    Text(10, "SQL_ODBC_VER", "02.00.0000"),
    Text(11, "SQL_ROW_UPDATES", "N"),
    Int16(12, "SQL_ODBC_SAG_CLI_CONFORMANCE", SQL_OSCC_NOT_COMPLIANT),
    TextOf(13, "SQL_SERVER_NAME", InfoSource::Server),
    Text(14, "SQL_SEARCH_PATTERN_ESCAPE", "\\"),
    Int16(15, "SQL_ODBC_SQL_CONFORMANCE", SQL_OSC_CORE),
    TextOf(16, "SQL_DATABASE_NAME", InfoSource::CurrentQualifier),
    Fact(Text(17, "SQL_DBMS_NAME", "Vorda")),
    Fact(TextOf(18, "SQL_DBMS_VER", InfoSource::ServerVersion)),
    Text(19, "SQL_ACCESSIBLE_TABLES", "Y"),
    Fact(Text(20, "SQL_ACCESSIBLE_PROCEDURES", "N")),
    Fact(Text(21, "SQL_PROCEDURES", "N")),
    Int16(22, "SQL_CONCAT_NULL_BEHAVIOR", SQL_CB_NULL),
    Int16(23, "SQL_CURSOR_COMMIT_BEHAVIOR", SQL_CB_PRESERVE),
    Int16(24, "SQL_CURSOR_ROLLBACK_BEHAVIOR", SQL_CB_PRESERVE),
    Fact(Text(25, "SQL_DATA_SOURCE_READ_ONLY", "Y")),
    Fact(Int32(26, "SQL_DEFAULT_TXN_ISOLATION", SQL_TXN_SERIALIZABLE)),
    Text(27, "SQL_EXPRESSIONS_IN_ORDERBY", "N"),
    Int16(28, "SQL_IDENTIFIER_CASE", SQL_IC_UPPER),
    Fact(Text(29, "SQL_IDENTIFIER_QUOTE_CHAR", "|")),
    Fact(Int16(30, "SQL_MAX_COLUMN_NAME_LEN", 30)),
    Fact(Int16(31, "SQL_MAX_CURSOR_NAME_LEN", 0)),
    Fact(Int16(32, "SQL_MAX_OWNER_NAME_LEN", 30)),
    Fact(Int16(33, "SQL_MAX_PROCEDURE_NAME_LEN", 0)),
    Fact(Int16(34, "SQL_MAX_QUALIFIER_NAME_LEN", 30)),
    Fact(Int16(35, "SQL_MAX_TABLE_NAME_LEN", 30)),
    Text(36, "SQL_MULT_RESULT_SETS", "N"),
    Text(37, "SQL_MULTIPLE_ACTIVE_TXN", "N"),
    Text(38, "SQL_OUTER_JOINS", "Y"),
    Text(39, "SQL_OWNER_TERM", "Database"),
    Text(40, "SQL_PROCEDURE_TERM", ""),
    Text(41, "SQL_QUALIFIER_NAME_SEPARATOR", ":"),
    Text(42, "SQL_QUALIFIER_TERM", "No Qualifier"),
    Int32(43, "SQL_SCROLL_CONCURRENCY", SQL_SCCO_READ_ONLY),
    Int32(44, "SQL_SCROLL_OPTIONS", SQL_SO_FORWARD_ONLY),
    Text(45, "SQL_TABLE_TERM", "Table"),
    Fact(Int16(46, "SQL_TXN_CAPABLE", SQL_TC_NONE)),
    TextOf(47, "SQL_USER_NAME", InfoSource::UserName),
    Int32(48, "SQL_CONVERT_FUNCTIONS", SQL_FN_CVT_CONVERT),
    // The scalar function masks: vordad reports the functions its escape
    // clauses translate (the escape-clause work adds them to its facts).
    Fact(Int32(49, "SQL_NUMERIC_FUNCTIONS", 0)),
    Fact(Int32(50, "SQL_STRING_FUNCTIONS", 0)),
    Fact(Int32(51, "SQL_SYSTEM_FUNCTIONS", 0)),
    Fact(Int32(52, "SQL_TIMEDATE_FUNCTIONS", SQL_FN_TD_MONTH | SQL_FN_TD_YEAR)),
    Int32(53, "SQL_CONVERT_BIGINT", kNumbers),
    Int32(54, "SQL_CONVERT_BINARY", 0),
    Int32(55, "SQL_CONVERT_BIT", kNumbers),
    Int32(56, "SQL_CONVERT_CHAR", kNumbers),
    Int32(57, "SQL_CONVERT_DATE", kChars | kDates),
    Int32(58, "SQL_CONVERT_DECIMAL", kNumbers),
    Int32(59, "SQL_CONVERT_DOUBLE", kNumbers),
    Int32(60, "SQL_CONVERT_FLOAT", kNumbers),
    Int32(61, "SQL_CONVERT_INTEGER", kNumbers),
    Int32(62, "SQL_CONVERT_LONGVARCHAR", kChars),
    Int32(63, "SQL_CONVERT_NUMERIC", kNumbers),
    Int32(64, "SQL_CONVERT_REAL", kNumbers),
    Int32(65, "SQL_CONVERT_SMALLINT", kNumbers),
    Int32(66, "SQL_CONVERT_TIME", kDates),
    Int32(67, "SQL_CONVERT_TIMESTAMP", kDates),
    Int32(68, "SQL_CONVERT_TINYINT", kNumbers),
    Int32(69, "SQL_CONVERT_VARBINARY", 0),
    Int32(70, "SQL_CONVERT_VARCHAR", kChars),
    Int32(71, "SQL_CONVERT_LONGVARBINARY", 0),
    Fact(Int32(72, "SQL_TXN_ISOLATION_OPTION", 0)),
    Text(73, "SQL_ODBC_SQL_OPT_IEF", "N"),
    Int16(74, "SQL_CORRELATION_NAME", SQL_CN_ANY),
    Int16(75, "SQL_NON_NULLABLE_COLUMNS", SQL_NNC_NON_NULL),
    HandleOf(76, "SQL_DRIVER_HLIB", InfoSource::ModuleHandle),
    Text(77, "SQL_DRIVER_ODBC_VER", "02.00"),
    Int32(78, "SQL_LOCK_TYPES", SQL_LCK_NO_CHANGE),
    Int32(79, "SQL_POS_OPERATIONS", 0),
    Int32(80, "SQL_POSITIONED_STATEMENTS", 0),
    Int32(81, "SQL_GETDATA_EXTENSIONS", SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND),
    Int32(82, "SQL_BOOKMARK_PERSISTENCE", 0),
    Int32(83, "SQL_STATIC_SENSITIVITY", 0),
    Int16(84, "SQL_FILE_USAGE", SQL_FILE_NOT_SUPPORTED),
    Int16(85, "SQL_NULL_COLLATION", SQL_NC_START),
    Int32(86, "SQL_ALTER_TABLE", 0),
    Text(87, "SQL_COLUMN_ALIAS", "Y"),
    Int16(88, "SQL_GROUP_BY", SQL_GB_GROUP_BY_CONTAINS_SELECT),
    Fact(Text(89, "SQL_KEYWORDS", kKeywordList)),
    Text(90, "SQL_ORDER_BY_COLUMNS_IN_SELECT", "Y"),
    Int32(91, "SQL_OWNER_USAGE",
          SQL_OU_DML_STATEMENTS | SQL_OU_TABLE_DEFINITION | SQL_OU_INDEX_DEFINITION | SQL_OU_PRIVILEGE_DEFINITION),
    Int32(92, "SQL_QUALIFIER_USAGE", SQL_QU_DML_STATEMENTS | SQL_QU_TABLE_DEFINITION),
    Int16(93, "SQL_QUOTED_IDENTIFIER_CASE", SQL_IC_UPPER),
    Text(94, "SQL_SPECIAL_CHARACTERS", ""),
    Int32(95, "SQL_SUBQUERIES", 0),
    Int32(96, "SQL_UNION", 0),
    Fact(Int16(97, "SQL_MAX_COLUMNS_IN_GROUP_BY", 0)),
    Fact(Int16(98, "SQL_MAX_COLUMNS_IN_INDEX", 0)),
    Fact(Int16(99, "SQL_MAX_COLUMNS_IN_ORDER_BY", 0)),
    Fact(Int16(100, "SQL_MAX_COLUMNS_IN_SELECT", 0)),
    Fact(Int16(101, "SQL_MAX_COLUMNS_IN_TABLE", 0)),
    Fact(Int32(102, "SQL_MAX_INDEX_SIZE", 0)),
    Text(103, "SQL_MAX_ROW_SIZE_INCLUDES_LONG", "Y"),
    Fact(Int32(104, "SQL_MAX_ROW_SIZE", 0)),
    Fact(Int32(105, "SQL_MAX_STATEMENT_LEN", 2047)),
    Fact(Int16(106, "SQL_MAX_TABLES_IN_SELECT", 0)),
    Fact(Int16(107, "SQL_MAX_USER_NAME_LEN", 0)),
    Fact(Int32(108, "SQL_MAX_CHAR_LITERAL_LEN", 255)),
    Int32(109, "SQL_TIMEDATE_ADD_INTERVALS", SQL_FN_TSI_SECOND),
    Int32(110, "SQL_TIMEDATE_DIFF_INTERVALS", SQL_FN_TSI_SECOND),
    Text(111, "SQL_NEED_LONG_DATA_LEN", "Y"),
    Fact(Int32(112, "SQL_MAX_BINARY_LITERAL_LEN", 0)),
    Text(113, "SQL_LIKE_ESCAPE_CLAUSE", "Y"),
    Int16(114, "SQL_QUALIFIER_LOCATION", SQL_QL_START),
    // The ODBC 2 number of the outer join item; ODBC 3 moved it to 115.
    Int32(65003, "SQL_OJ_CAPABILITIES", SQL_OJ_LEFT | SQL_OJ_INNER),
};

// Items of ODBC 3 that clients ask right after connecting, answered only
// where the driver knows the truth; the others stay unknown items.
constexpr InfoItem kOdbc3Items[] = {
    Int32(115, "SQL_OJ_CAPABILITIES", SQL_OJ_LEFT | SQL_OJ_INNER),
    Int16(116, "SQL_ACTIVE_ENVIRONMENTS", 0),
    Int32(120, "SQL_BATCH_ROW_COUNT", 0),
    Int32(121, "SQL_BATCH_SUPPORT", 0),
    Int32(144, "SQL_DYNAMIC_CURSOR_ATTRIBUTES1", 0),
    Int32(145, "SQL_DYNAMIC_CURSOR_ATTRIBUTES2", 0),
    Int32(146, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1", SQL_CA1_NEXT),
    Int32(147, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2", SQL_CA2_READ_ONLY_CONCURRENCY),
    Int32(150, "SQL_KEYSET_CURSOR_ATTRIBUTES1", 0),
    Int32(151, "SQL_KEYSET_CURSOR_ATTRIBUTES2", 0),
    Int32(167, "SQL_STATIC_CURSOR_ATTRIBUTES1", 0),
    Int32(168, "SQL_STATIC_CURSOR_ATTRIBUTES2", 0),
    Int32(10001, "SQL_CURSOR_SENSITIVITY", SQL_UNSPECIFIED),
    // SQLDescribeParam only echoes the application's own bindings.
    Fact(Text(10002, "SQL_DESCRIBE_PARAMETER", "N")),
    // The data source has no qualifiers: the current one is kept locally
    // and never reaches the server.
    Text(10003, "SQL_CATALOG_NAME", "N"),
    Fact(Int16(10005, "SQL_MAX_IDENTIFIER_LEN", 30)),
    Int32(10021, "SQL_ASYNC_MODE", SQL_AM_NONE),
    Int32(10022, "SQL_MAX_ASYNC_CONCURRENT_STATEMENTS", 0),
};

// Takes the array by reference, so the bound is deduced and a plain pointer does not compile. The
// count follows when rows are added.
template <class T, uint32_t N>
constexpr uint32_t CountOf(const T (&)[N]) {
    return N;
}

// A linear scan where the first match wins: a number entered twice in one table would hide the
// later row.
const InfoItem* Find(const InfoItem* items, uint32_t count, uint16_t infoType) {
    for (uint32_t i = 0; i < count; ++i)
        if (items[i].number == infoType)
            return &items[i];
    return nullptr;
}

}  // namespace

// The same characters as the SQL_KEYWORDS row. The extern declaration in the header gives this
// const pointer external linkage, without which other files could not link to it.
const char* const kKeywords = kKeywordList;

// Writes through count unconditionally, so it must not be null.
const InfoItem* Odbc2InfoItems(uint32_t* count) {
    *count = CountOf(kOdbc2Items);
    return kOdbc2Items;
}

const InfoItem* Odbc3InfoItems(uint32_t* count) {
    *count = CountOf(kOdbc3Items);
    return kOdbc3Items;
}

const InfoItem* FindInfoItem(uint16_t infoType) {
    // The two tables share no number, so their order changes no answer. The outer join item is in
    // both under different numbers: 65003 is found here, 115 only in the second table, with the
    // same mask.
    const InfoItem* item = Find(kOdbc2Items, CountOf(kOdbc2Items), infoType);
    // Null for a number in neither table, such as 117, which GetInfo turns into an error.
    return item ? item : Find(kOdbc3Items, CountOf(kOdbc3Items), infoType);
}

}  // namespace vordo
