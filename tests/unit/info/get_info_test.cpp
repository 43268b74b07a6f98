/*
 * Asks a connection for information items and checks what comes back: the return code, the
 * reported length, the exact bytes written and the error record left on the connection. Most tests
 * go through Call, which fills a buffer with a guard byte, runs GetInfo inside the API frame and
 * hands back a Result, so a write outside the expected range shows up as a changed guard. Expected
 * answers sit in tables that the tests loop over. The fixture builds a new environment and
 * connection for each test, but the module instance, the trace mode and the armed allocation
 * failure are process-wide, so a test that sets one must also put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sqlext.h>
#include <string>

#include "core/api_frame.h"
#include "base/memory.h"
#include "info/get_info.h"
#include "info/info_items.h"
#include "info_fixture.h"
#include "platform/module.h"

using namespace vordo;

namespace {

// The guard is recognised by value, so a call that writes this same byte looks as if it wrote
// nothing. An expected first byte must therefore differ from 0xAB wherever a test uses it to prove
// that something was copied.
constexpr unsigned char kGuard = 0xAB;

// SQL_OJ_CAPABILITIES as ODBC 2 numbered it; the headers keep only ODBC 3's 115.
constexpr SQLUSMALLINT kOdbc2OjCapabilities = 65003;
// Numbers that name no item at all.
constexpr SQLUSMALLINT kNoItem = 200, kLastNumber = 65535;

// The conversion masks: to the character types; to those and every number
// type; to the date and time types.
constexpr uint32_t kToChars = SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR;
// In the table below, a numeric source type gets this mask, and so does CHAR, while VARCHAR and
// LONGVARCHAR get only the character types. Adding a bit here changes the expected value of all
// those rows at once.
constexpr uint32_t kToNumbers = kToChars | SQL_CVT_NUMERIC | SQL_CVT_DECIMAL | SQL_CVT_INTEGER | SQL_CVT_SMALLINT |
                                SQL_CVT_FLOAT | SQL_CVT_REAL | SQL_CVT_DOUBLE | SQL_CVT_BIT | SQL_CVT_TINYINT |
                                SQL_CVT_BIGINT;
// A date may also become text, so its row combines two masks: kToChars is 0x301 and kToDates is
// 0x38000, together 0x38301, or 230145 in decimal. The trace test expects that same decimal
// number.
constexpr uint32_t kToDates = SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP;

// Adds the guarded call to the shared fixture. The inherited conn is used both to prepare the
// connection's texts and as the handle passed to the call.
class GetInfoTest : public vinfo::InfoTest {
protected:
    // What one call left behind: return code, length output, and the bytes
    // of a guarded buffer.
    struct Result {
        SQLRETURN rc;
        SQLSMALLINT length;
        // Must stay larger than any max a test passes. The largest is 1024, which leaves 76 guard
        // bytes behind it to catch a write past the end.
        unsigned char bytes[1100];
        // Reads up to the first NUL, so it is meant for results where a terminated text was
        // written. A buffer still full of guard bytes holds no NUL to stop at.
        std::string Text() const { return reinterpret_cast<const char*>(bytes); }
        // Whether every byte from offset on is still the guard.
        bool GuardFrom(size_t offset) const {
            // Offset is the number of bytes the call was allowed to write: GuardFrom(0) means the
            // buffer was not touched, GuardFrom(6) allows "Vorda" and its NUL.
            for (size_t i = offset; i < sizeof bytes; ++i)
                if (bytes[i] != kGuard)
                    return false;
            return true;
        }
    };

    // Calls as the exported function does, through the API frame.
    Result Call(SQLUSMALLINT item, SQLSMALLINT max, bool withBuffer = true, bool withLength = true) {
        // The two flags replace the buffer or the length pointer by null, while max is passed on
        // unchanged. That lets a test combine a null buffer with a max of 100 or of 0, which give
        // different return codes.
        Result r;
        memset(r.bytes, kGuard, sizeof r.bytes);
        // A value no answer has as its length, so a test can tell that the length output was left
        // alone from a length of 0 being written.
        r.length = -99;
        SQLHDBC hdbc = conn;
        // The frame turns the handle into the Connection that the lambda receives, and traces the
        // entry text and the return code. The lambda captures r by reference, which is fine
        // because it runs before Call returns.
        r.rc = ApiCall<Connection>(
            hdbc, Entry("SQLGetInfo: hdbc=0x%08lx, fInfoType=%u", Hex(hdbc), unsigned{item}), [&](Connection& c) {
                return GetInfo(c, item, withBuffer ? r.bytes : nullptr, max, withLength ? &r.length : nullptr);
            });
        return r;
    }
};

// Every numeric item with the value and width it must have.
struct FixedCase {
    SQLUSMALLINT item;
    // Width in bytes, 2 or 4. The test reads any width other than 2 as four bytes.
    unsigned size;
    uint32_t value;
};

// The size column matters as much as the value: a caller that passes a two-byte variable would
// have its neighbour overwritten by a four-byte answer. The outer join item appears under both its
// ODBC 2 and ODBC 3 numbers and must give the same mask for each.
const FixedCase kFixedItems[] = {
    {SQL_ACTIVE_CONNECTIONS, 2, 32},
    {SQL_ACTIVE_STATEMENTS, 2, 16},
    {SQL_FETCH_DIRECTION, 4, SQL_FD_FETCH_NEXT},
    {SQL_ODBC_API_CONFORMANCE, 2, SQL_OAC_LEVEL1},
    {SQL_ODBC_SAG_CLI_CONFORMANCE, 2, SQL_OSCC_NOT_COMPLIANT},
    {SQL_ODBC_SQL_CONFORMANCE, 2, SQL_OSC_CORE},
    {SQL_CONCAT_NULL_BEHAVIOR, 2, SQL_CB_NULL},
    {SQL_CURSOR_COMMIT_BEHAVIOR, 2, SQL_CB_PRESERVE},
    {SQL_CURSOR_ROLLBACK_BEHAVIOR, 2, SQL_CB_PRESERVE},
    {SQL_DEFAULT_TXN_ISOLATION, 4, SQL_TXN_SERIALIZABLE},
    {SQL_IDENTIFIER_CASE, 2, SQL_IC_UPPER},
    {SQL_MAX_COLUMN_NAME_LEN, 2, 30},
    {SQL_MAX_CURSOR_NAME_LEN, 2, 0},
    {SQL_MAX_OWNER_NAME_LEN, 2, 30},
    {SQL_MAX_PROCEDURE_NAME_LEN, 2, 0},
    {SQL_MAX_QUALIFIER_NAME_LEN, 2, 30},
    {SQL_MAX_TABLE_NAME_LEN, 2, 30},
    {SQL_SCROLL_CONCURRENCY, 4, SQL_SCCO_READ_ONLY},
    {SQL_SCROLL_OPTIONS, 4, SQL_SO_FORWARD_ONLY},
    {SQL_TXN_CAPABLE, 2, SQL_TC_NONE},
    {SQL_CONVERT_FUNCTIONS, 4, SQL_FN_CVT_CONVERT},
    {SQL_NUMERIC_FUNCTIONS, 4, 0},
    {SQL_STRING_FUNCTIONS, 4, 0},
    {SQL_SYSTEM_FUNCTIONS, 4, 0},
    {SQL_TIMEDATE_FUNCTIONS, 4, SQL_FN_TD_MONTH | SQL_FN_TD_YEAR},
    {SQL_CONVERT_BIGINT, 4, kToNumbers},
    {SQL_CONVERT_BINARY, 4, 0},
    {SQL_CONVERT_BIT, 4, kToNumbers},
    {SQL_CONVERT_CHAR, 4, kToNumbers},
    {SQL_CONVERT_DATE, 4, kToChars | kToDates},
    {SQL_CONVERT_DECIMAL, 4, kToNumbers},
    {SQL_CONVERT_DOUBLE, 4, kToNumbers},
    {SQL_CONVERT_FLOAT, 4, kToNumbers},
    {SQL_CONVERT_INTEGER, 4, kToNumbers},
    {SQL_CONVERT_LONGVARCHAR, 4, kToChars},
    {SQL_CONVERT_NUMERIC, 4, kToNumbers},
    {SQL_CONVERT_REAL, 4, kToNumbers},
    {SQL_CONVERT_SMALLINT, 4, kToNumbers},
    {SQL_CONVERT_TIME, 4, kToDates},
    {SQL_CONVERT_TIMESTAMP, 4, kToDates},
    {SQL_CONVERT_TINYINT, 4, kToNumbers},
    {SQL_CONVERT_VARBINARY, 4, 0},
    {SQL_CONVERT_VARCHAR, 4, kToChars},
    {SQL_CONVERT_LONGVARBINARY, 4, 0},
    {SQL_TXN_ISOLATION_OPTION, 4, 0},
    {SQL_CORRELATION_NAME, 2, SQL_CN_ANY},
    {SQL_NON_NULLABLE_COLUMNS, 2, SQL_NNC_NON_NULL},
    {SQL_LOCK_TYPES, 4, SQL_LCK_NO_CHANGE},
    {SQL_POS_OPERATIONS, 4, 0},
    {SQL_POSITIONED_STATEMENTS, 4, 0},
    {SQL_GETDATA_EXTENSIONS, 4, SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND},
    {SQL_BOOKMARK_PERSISTENCE, 4, 0},
    {SQL_STATIC_SENSITIVITY, 4, 0},
    {SQL_FILE_USAGE, 2, SQL_FILE_NOT_SUPPORTED},
    {SQL_NULL_COLLATION, 2, SQL_NC_START},
    {SQL_ALTER_TABLE, 4, 0},
    {SQL_GROUP_BY, 2, SQL_GB_GROUP_BY_CONTAINS_SELECT},
    {SQL_OWNER_USAGE, 4,
     SQL_OU_DML_STATEMENTS | SQL_OU_TABLE_DEFINITION | SQL_OU_INDEX_DEFINITION | SQL_OU_PRIVILEGE_DEFINITION},
    {SQL_QUALIFIER_USAGE, 4, SQL_QU_DML_STATEMENTS | SQL_QU_TABLE_DEFINITION},
    {SQL_QUOTED_IDENTIFIER_CASE, 2, SQL_IC_UPPER},
    {SQL_SUBQUERIES, 4, 0},
    {SQL_UNION, 4, 0},
    {SQL_MAX_COLUMNS_IN_GROUP_BY, 2, 0},
    {SQL_MAX_COLUMNS_IN_INDEX, 2, 0},
    {SQL_MAX_COLUMNS_IN_ORDER_BY, 2, 0},
    {SQL_MAX_COLUMNS_IN_SELECT, 2, 0},
    {SQL_MAX_COLUMNS_IN_TABLE, 2, 0},
    {SQL_MAX_INDEX_SIZE, 4, 0},
    {SQL_MAX_ROW_SIZE, 4, 0},
    {SQL_MAX_STATEMENT_LEN, 4, 2047},
    {SQL_MAX_TABLES_IN_SELECT, 2, 0},
    {SQL_MAX_USER_NAME_LEN, 2, 0},
    {SQL_MAX_CHAR_LITERAL_LEN, 4, 255},
    {SQL_TIMEDATE_ADD_INTERVALS, 4, SQL_FN_TSI_SECOND},
    {SQL_TIMEDATE_DIFF_INTERVALS, 4, SQL_FN_TSI_SECOND},
    {SQL_MAX_BINARY_LITERAL_LEN, 4, 0},
    {SQL_QUALIFIER_LOCATION, 2, SQL_QL_START},
    {kOdbc2OjCapabilities, 4, SQL_OJ_LEFT | SQL_OJ_INNER},
    // ODBC 3 items asked at connect
    {SQL_OJ_CAPABILITIES, 4, SQL_OJ_LEFT | SQL_OJ_INNER},
    {SQL_ACTIVE_ENVIRONMENTS, 2, 0},
    {SQL_BATCH_ROW_COUNT, 4, 0},
    {SQL_BATCH_SUPPORT, 4, 0},
    {SQL_DYNAMIC_CURSOR_ATTRIBUTES1, 4, 0},
    {SQL_DYNAMIC_CURSOR_ATTRIBUTES2, 4, 0},
    {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, 4, SQL_CA1_NEXT},
    {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, 4, SQL_CA2_READ_ONLY_CONCURRENCY},
    {SQL_KEYSET_CURSOR_ATTRIBUTES1, 4, 0},
    {SQL_KEYSET_CURSOR_ATTRIBUTES2, 4, 0},
    {SQL_STATIC_CURSOR_ATTRIBUTES1, 4, 0},
    {SQL_STATIC_CURSOR_ATTRIBUTES2, 4, 0},
    {SQL_CURSOR_SENSITIVITY, 4, SQL_UNSPECIFIED},
    {SQL_MAX_IDENTIFIER_LEN, 2, 30},
    {SQL_ASYNC_MODE, 4, SQL_AM_NONE},
    {SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, 4, 0},
};

TEST_F(GetInfoTest, FixedItemsWriteTheirWidthAndValue) {
    for (const FixedCase& c : kFixedItems) {
        // Eight bytes is more than either width needs, so nothing is cut and a write that is too
        // wide lands on guard bytes.
        Result r = Call(c.item, 8);
        // Stops at the first item that fails, because the bytes of a failed call are still guard
        // and comparing them would only add noise.
        ASSERT_EQ(r.rc, SQL_SUCCESS) << c.item;
        EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(c.size)) << c.item;
        uint32_t got = 0;
        // A two-byte answer is read through a two-byte variable and then widened. Reading four
        // bytes would take in the guard as well: 32 would come out as 0xABAB0020 on a
        // little-endian machine.
        if (c.size == 2) {
            uint16_t v;
            memcpy(&v, r.bytes, 2);
            got = v;
        } else {
            memcpy(&got, r.bytes, 4);
        }
        EXPECT_EQ(got, c.value) << c.item;
        EXPECT_TRUE(r.GuardFrom(c.size)) << "item " << c.item << " wrote past its width";
    }
}

struct TextCase {
    SQLUSMALLINT item;
    const char* text;
};

// Expected texts that do not depend on the connection's state; those that do are tested separately
// further down. An empty string here still means a successful answer, with length 0 and a single
// NUL written.
const TextCase kTextItems[] = {
    {SQL_DRIVER_NAME, "libvordodbc.so"},
    {SQL_DRIVER_VER, "02.01.0004"},
    {SQL_ROW_UPDATES, "N"},
    {SQL_SEARCH_PATTERN_ESCAPE, "\\"},
    {SQL_DBMS_NAME, "Vorda"},
    {SQL_ACCESSIBLE_TABLES, "Y"},
    {SQL_ACCESSIBLE_PROCEDURES, "N"},
    {SQL_PROCEDURES, "N"},
    {SQL_DATA_SOURCE_READ_ONLY, "Y"},
    {SQL_EXPRESSIONS_IN_ORDERBY, "N"},
    {SQL_IDENTIFIER_QUOTE_CHAR, "|"},
    {SQL_MULT_RESULT_SETS, "N"},
    {SQL_MULTIPLE_ACTIVE_TXN, "N"},
    {SQL_OUTER_JOINS, "Y"},
    {SQL_OWNER_TERM, "Database"},
    {SQL_PROCEDURE_TERM, ""},
    {SQL_QUALIFIER_NAME_SEPARATOR, ":"},
    {SQL_QUALIFIER_TERM, "No Qualifier"},
    {SQL_TABLE_TERM, "Table"},
    {SQL_ODBC_SQL_OPT_IEF, "N"},
    {SQL_DRIVER_ODBC_VER, "02.00"},
    {SQL_COLUMN_ALIAS, "Y"},
    {SQL_ORDER_BY_COLUMNS_IN_SELECT, "Y"},
    {SQL_SPECIAL_CHARACTERS, ""},
    {SQL_MAX_ROW_SIZE_INCLUDES_LONG, "Y"},
    {SQL_NEED_LONG_DATA_LEN, "Y"},
    {SQL_LIKE_ESCAPE_CLAUSE, "Y"},
    // ODBC 3 items asked at connect
    {SQL_DESCRIBE_PARAMETER, "N"},
    {SQL_CATALOG_NAME, "N"},
};

TEST_F(GetInfoTest, TextItemsCopyTheTextAndItsNul) {
    for (const TextCase& c : kTextItems) {
        // Has to exceed the longest text in the table plus its NUL, or the call would report
        // truncation instead of success.
        Result r = Call(c.item, 100);
        ASSERT_EQ(r.rc, SQL_SUCCESS) << c.item;
        EXPECT_EQ(r.Text(), c.text) << c.item;
        EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(strlen(c.text))) << c.item;
        // The reported length leaves the NUL out, but the NUL is written, hence the extra one. For
        // "Vorda" the length is 5, bytes 0 to 5 are written and the guard starts at offset 6.
        EXPECT_TRUE(r.GuardFrom(strlen(c.text) + 1)) << c.item;
    }
}

// Walks the driver's own tables rather than a list kept here, so a row added to either of them is
// covered without touching this test.
TEST_F(GetInfoTest, EveryTableItemIsAnsweredWithItsClassWidth) {
    for (auto items : {&Odbc2InfoItems, &Odbc3InfoItems}) {
        uint32_t count = 0;
        const InfoItem* table = items(&count);
        for (uint32_t i = 0; i < count; ++i) {
            const InfoItem& item = table[i];
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(std::string(item.name).rfind("SQL_", 0), 0u) << item.number;
            // Compares addresses, not contents. If a number occurs twice, within one table or
            // across both, the lookup returns one row for it and the check fails for the other.
            EXPECT_EQ(FindInfoItem(item.number), &item) << item.name << " is shadowed by another row";
            // Room for the longest text known here, the keyword list with 757 characters and a
            // NUL. A smaller max would turn that item into a truncation.
            Result r = Call(item.number, 1024);
            EXPECT_EQ(r.rc, SQL_SUCCESS) << item.name;
            // The class of a row decides the width of its answer. For text there is no fixed
            // width, so the reported length is compared with the characters found before the NUL.
            switch (item.infoClass) {
            case InfoClass::Int16: EXPECT_EQ(r.length, 2) << item.name; break;
            case InfoClass::Int32: EXPECT_EQ(r.length, 4) << item.name; break;
            case InfoClass::Handle: EXPECT_EQ(r.length, 8) << item.name; break;
            case InfoClass::Text: EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(r.Text().size())) << item.name; break;
            }
        }
    }
}

TEST_F(GetInfoTest, DbmsNameFitsOrIsTruncated) {
    Result fits = Call(SQL_DBMS_NAME, 10);
    EXPECT_EQ(fits.rc, SQL_SUCCESS);
    EXPECT_EQ(fits.Text(), "Vorda");
    EXPECT_EQ(fits.length, 5);
    EXPECT_EQ(RecordCount(), 0u);

    // With room for three bytes the call writes two characters and the NUL. The length still
    // reports the full 5, which tells the caller how large a buffer it needs.
    Result cut = Call(SQL_DBMS_NAME, 3);
    EXPECT_EQ(cut.rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(cut.Text(), "Vo");
    EXPECT_EQ(cut.length, 5);
    EXPECT_TRUE(cut.GuardFrom(3));
    Record rec = LastRecord();
    EXPECT_EQ(rec.state, "01004");
    EXPECT_EQ(rec.native, 1041);
    EXPECT_EQ(rec.text, "data truncated");
}

TEST_F(GetInfoTest, TextTruncationEdges) {
    // Covers the boundary around the six bytes that "Vorda" needs. A max of 1 leaves room for the
    // NUL alone; zero and negative values leave no room, so not even a NUL is written.
    struct Case {
        SQLSMALLINT max;
        // Without a buffer the max still decides the return code: 100 would have held the text and
        // gives success, 0 would not and gives the truncation warning.
        bool withBuffer;
        SQLRETURN rc;
        const char* copied;  // null: buffer untouched
        // clang-format off
    } cases[] = {
        {6, true, SQL_SUCCESS, "Vorda"},           // exactly the text and its NUL
        {5, true, SQL_SUCCESS_WITH_INFO, "Vord"},  // one short
        {1, true, SQL_SUCCESS_WITH_INFO, ""},
        {0, true, SQL_SUCCESS_WITH_INFO, nullptr},
        {-1, true, SQL_SUCCESS_WITH_INFO, nullptr},
        {-32768, true, SQL_SUCCESS_WITH_INFO, nullptr},
        {100, false, SQL_SUCCESS, nullptr},        // length only
        {0, false, SQL_SUCCESS_WITH_INFO, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Starts each row without records, so that an "01004" found below comes from this row's
        // call, and a successful row can be checked for an empty state.
        conn->ClearErrors();
        Result r = Call(SQL_DBMS_NAME, c.max, c.withBuffer);
        EXPECT_EQ(r.rc, c.rc) << c.max;
        EXPECT_EQ(r.length, 5) << c.max;
        if (c.copied) {
            EXPECT_EQ(r.Text(), c.copied) << c.max;
            EXPECT_TRUE(r.GuardFrom(strlen(c.copied) + 1)) << c.max;
        } else {
            // Where nothing may be copied, the first byte must keep its guard too; an
            // implementation that wrote a NUL regardless of max would fail here.
            EXPECT_TRUE(r.GuardFrom(0)) << c.max;
        }
        EXPECT_EQ(LastRecord().state, c.rc == SQL_SUCCESS ? "" : "01004") << c.max;
    }
}

// Adjacent literals are joined with nothing between them, and the breaks fall inside words: "C"
// and "HECK" make CHECK. When a keyword is added, the 757 in the test below has to change with it.
const char kKeywordText[] =
    "ABS,ACOS,ALL,ALTER,AND,ANY,AS,ASC,ASCII,ASIN,ATAN,ATAN2,AVG,BETWEEN,BY,CASCADE,CEIL,CHAR,C"
    "HECK,CONCAT,CONVERT,COS,COT,COUNT,CREATE,CURDATE,CURRENT,CURTIME,DATABASE,DATE,DAYOFMONTH,"
    "DAYOFWEEK,DAYOFYEAR,DEFAULT,DELETE,DESC,DESCRIBE,DISTINCT,DOUBLE,DROP,ESCAPE,EXISTS,EXP,FI"
    "ELD,FLOAT,FLOOR,FN,FOR,FORMAT,FOREIGN,FROM,GRANT,GROUP,HAVING,HOUR,IFNULL,IN,INDEX,INSERT,"
    "INTEGER,INT,INTO,IS,JOIN,KEY,LCASE,LEFT,LENGTH,LIKE,LOCATE,LOG,LTRIM,MAX,MICROSOFT,MIN,MIN"
    "UTE,MOD,MONTH,NOT,NOW,NULL,ODBC,OF,ON,OPTION,OR,ORDER,OUTER,PI,PRIMARY,PRODUCT,PUBLIC,QUAR"
    "TER,RAND,REFERENCES,REPEAT,REPLACE,RESTRICT,REVOKE,RIGHT,RTRIM,SECOND,SELECT,SET,SIGN,SIN,"
    "SMALLINT,SQRT,SUBSTR,SUM,TABLE,TAN,TIME,TIMESTAMP,TO,UCASE,UNION,UNIQUE,UPDATE,USER,VALUES"
    ",VENDOR,VIEW,WEEK,WHERE,WITH,XOR,YEAR";

TEST_F(GetInfoTest, KeywordsAreTheFullListOf757Characters) {
    // The buffer takes 255 characters and a NUL, and the remaining 502 of the 757 are dropped. The
    // length output again carries the full size.
    Result cut = Call(SQL_KEYWORDS, 256);
    EXPECT_EQ(cut.rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(cut.length, 757);
    EXPECT_EQ(cut.Text().size(), 255u);
    EXPECT_TRUE(cut.GuardFrom(256));
    EXPECT_EQ(LastRecord().state, "01004");

    Result full = Call(SQL_KEYWORDS, 1024);
    EXPECT_EQ(full.rc, SQL_SUCCESS);
    EXPECT_EQ(full.length, 757);
    EXPECT_EQ(full.Text().size(), 757u);
    EXPECT_EQ(full.Text(), kKeywordText);
    // The cut answer must be the start of the full one, so truncation may not skip or reorder
    // keywords.
    EXPECT_EQ(cut.Text(), full.Text().substr(0, 255));
}

// A numeric or handle answer that does not fit is cut without a warning: the return code stays
// SQL_SUCCESS, unlike for text. A max of zero or below copies nothing.
TEST_F(GetInfoTest, FixedItemsCopyNoMoreThanTheBufferHolds) {
    struct Case {
        SQLUSMALLINT item;
        SQLSMALLINT max;
        // Bytes that may change, the smaller of max and the item's width, with a negative max
        // counting as 0. For a max of 3 the value 2047, stored as FF 07 00 00, arrives as FF 07
        // 00.
        size_t copied;
        // clang-format off
    } cases[] = {
        {SQL_ACTIVE_STATEMENTS, 1, 1}, {SQL_ACTIVE_STATEMENTS, 0, 0}, {SQL_ACTIVE_STATEMENTS, -1, 0},
        {SQL_MAX_STATEMENT_LEN, 3, 3}, {SQL_MAX_STATEMENT_LEN, -5, 0}, {SQL_DRIVER_HDBC, 4, 4},
        {SQL_DRIVER_HDBC, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        Result r = Call(c.item, c.max);
        EXPECT_EQ(r.rc, SQL_SUCCESS) << c.item << "/" << c.max;
        EXPECT_TRUE(r.GuardFrom(c.copied)) << c.item << "/" << c.max;
        // GuardFrom proves only that not too much was written; this adds that something was. It
        // works because the low bytes here are 0x10, 0xFF and that of an aligned pointer, none of
        // which is 0xAB.
        if (c.copied) {
            EXPECT_NE(r.bytes[0], kGuard) << c.item << "/" << c.max;
        }
    }
    // The buffer and the length output are independent: either pointer may be null and the other
    // is still served. In the second call the length keeps its -99, and the first byte holds 16,
    // the low byte of the value.
    Result lengthOnly = Call(SQL_ACTIVE_STATEMENTS, 8, false);
    EXPECT_EQ(lengthOnly.rc, SQL_SUCCESS);
    EXPECT_EQ(lengthOnly.length, 2);
    Result valueOnly = Call(SQL_ACTIVE_STATEMENTS, 8, true, false);
    EXPECT_EQ(valueOnly.rc, SQL_SUCCESS);
    EXPECT_EQ(valueOnly.length, -99);
    EXPECT_EQ(valueOnly.bytes[0], 16);
}

TEST_F(GetInfoTest, ConnectionTextsComeFromTheConnection) {
    ASSERT_TRUE(conn->dataSource.SetString("payroll"));
    // The host of the list reached, not the list.
    snprintf(conn->server, sizeof conn->server, "%s", "db1.example.test,db.example.test:5481");
    // The two fields hold different texts on purpose, so an answer taken from conn->server would
    // fail the comparison.
    snprintf(conn->reached.shown, sizeof conn->reached.shown, "%s", "db.example.test:5481");
    ASSERT_TRUE(conn->currentQualifier.SetString("sales"));
    ASSERT_TRUE(conn->serverVersion.SetString("Vorda 3.1.7 (sqlite 3.40)"));
    ASSERT_TRUE(conn->userName.SetString("alice"));
    // clang-format off
    const TextCase cases[] = {
        {SQL_DATA_SOURCE_NAME, "payroll"},
        {SQL_SERVER_NAME, "db.example.test:5481"},
        {SQL_DATABASE_NAME, "sales"},
        {SQL_DBMS_VER, "Vorda 3.1.7 (sqlite 3.40)"},
        {SQL_USER_NAME, "alice"},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        Result r = Call(c.item, 100);
        EXPECT_EQ(r.rc, SQL_SUCCESS) << c.item;
        EXPECT_EQ(r.Text(), c.text) << c.item;
        EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(strlen(c.text))) << c.item;
    }
}

TEST_F(GetInfoTest, UnsetConnectionTextsAreEmpty) {
    // The fixture sets none of these, so this is a connection as it is before anything was filled
    // in. The answer is an empty text rather than an error, with its NUL written and no second
    // byte touched.
    for (SQLUSMALLINT item : {SQL_DATA_SOURCE_NAME, SQL_SERVER_NAME, SQL_DATABASE_NAME, SQL_DBMS_VER, SQL_USER_NAME}) {
        Result r = Call(item, 10);
        EXPECT_EQ(r.rc, SQL_SUCCESS) << item;
        EXPECT_EQ(r.Text(), "") << item;
        EXPECT_EQ(r.length, 0) << item;
        EXPECT_TRUE(r.GuardFrom(1)) << item;
    }
}

TEST_F(GetInfoTest, ServerFieldWithoutNulIsReadWithinTheField) {
    // Fills the array to its last byte, leaving no NUL inside it. The answer must then be exactly
    // as long as the field; a read that ran on to the next NUL would give a longer text.
    memset(conn->reached.shown, 'h', sizeof conn->reached.shown);
    Result r = Call(SQL_SERVER_NAME, 1000);
    EXPECT_EQ(r.rc, SQL_SUCCESS);
    EXPECT_EQ(r.Text(), std::string(sizeof conn->reached.shown, 'h'));
}

TEST_F(GetInfoTest, HandleItemsAreWrittenInFullPointerWidth) {
    int moduleAnchor = 0;
    // The module instance is shared by the whole process, so the old value is kept and restored at
    // the end. The checks in the loop are EXPECTs, which do not leave the test early and so cannot
    // skip that restore.
    void* previous = ModuleInstance();
    SetModuleInstance(&moduleAnchor);
    struct Case {
        SQLUSMALLINT item;
        const void* handle;
        // clang-format off
    } cases[] = {
        {SQL_DRIVER_HDBC, conn},
        {SQL_DRIVER_HENV, env},
        {SQL_DRIVER_HLIB, &moduleAnchor},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Twice the width of a 64-bit pointer, which leaves guard bytes behind the handle to show
        // a write that is too wide.
        Result r = Call(c.item, 16);
        EXPECT_EQ(r.rc, SQL_SUCCESS) << c.item;
        EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(sizeof(void*))) << c.item;
        void* got = nullptr;
        memcpy(&got, r.bytes, sizeof got);
        EXPECT_EQ(got, c.handle) << c.item;
        EXPECT_TRUE(r.GuardFrom(sizeof(void*))) << c.item;
    }
    SetModuleInstance(previous);
}

TEST_F(GetInfoTest, StatementHandleIsLeftWhereTheCallerPutIt) {
    // Needs more than 32 bits, so a handle shortened on the way to the trace or back into the slot
    // would not compare equal.
    SQLHSTMT given = reinterpret_cast<SQLHSTMT>(uintptr_t{0x123456789abcULL});
    SQLSMALLINT length = -1;
    SQLRETURN rc = SQL_ERROR;
    // Calls GetInfo directly because the buffer is input here: Call would overwrite it with guard
    // bytes. The slot must come back unchanged and its value must appear in the trace.
    std::string log = vinfo::TracedA2([&] {
        SQLHSTMT slot = given;
        rc = GetInfo(*conn, SQL_DRIVER_HSTMT, &slot, sizeof slot, &length);
        EXPECT_EQ(slot, given);
    });
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(sizeof(SQLHSTMT)));
    EXPECT_NE(log.find(") A2:  DRIVER_HSTMT=0x123456789abc\n"), std::string::npos) << log;
    // With no buffer there is no handle to read, and with no length pointer nowhere to report; the
    // call still succeeds.
    EXPECT_EQ(GetInfo(*conn, SQL_DRIVER_HSTMT, nullptr, 0, nullptr), SQL_SUCCESS);
}

TEST_F(GetInfoTest, ItemsOutsideTheTableAreAnInternalError) {
    // The explicit SQLUSMALLINT{...} gives the list one element type; the header macros are plain
    // int constants and would keep the loop from compiling.
    for (SQLUSMALLINT item : {kNoItem, SQLUSMALLINT{SQL_ALTER_DOMAIN}, SQLUSMALLINT{SQL_XOPEN_CLI_YEAR}, kLastNumber}) {
        conn->ClearErrors();
        Result r = Call(item, 100);
        EXPECT_EQ(r.rc, SQL_ERROR) << item;
        EXPECT_TRUE(r.GuardFrom(0)) << item;
        // A refused item leaves both outputs alone, so the caller sees its own old values and has
        // to look at the return code.
        EXPECT_EQ(r.length, -99) << item;
        Record rec = LastRecord();
        EXPECT_EQ(rec.state, "S1000") << item;
        EXPECT_EQ(rec.native, 3028) << item;
        EXPECT_EQ(rec.text, "Internal error") << item;
    }
}

TEST_F(GetInfoTest, EachCallStartsWithoutTheRecordsOfTheLast) {
    // The failing call goes first to leave one record behind. The count of 0 after the second call
    // then shows that a successful call removes old records, rather than that there were none.
    EXPECT_EQ(Call(kNoItem, 10).rc, SQL_ERROR);
    EXPECT_EQ(RecordCount(), 1u);
    EXPECT_EQ(Call(SQL_DBMS_NAME, 10).rc, SQL_SUCCESS);
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(GetInfoTest, HolderWithoutMemoryIsAnAllocationFailure) {
    // One item for each kind of answer, two-byte number, handle and text, plus the long keyword
    // text, so that each is shown to fail cleanly.
    for (SQLUSMALLINT item : {SQLUSMALLINT{SQL_DBMS_NAME}, SQLUSMALLINT{SQL_ACTIVE_STATEMENTS},
                              SQLUSMALLINT{SQL_DRIVER_HDBC}, SQLUSMALLINT{SQL_KEYWORDS}}) {
        conn->ClearErrors();
        // Armed directly before the call and disarmed directly after it, so the failure hits the
        // code under test and not the strings that the checks below allocate.
        ArmAllocationFailure(1);
        Result r = Call(item, 1024);
        ArmAllocationFailure(0);
        EXPECT_EQ(r.rc, SQL_ERROR) << item;
        EXPECT_TRUE(r.GuardFrom(0)) << item;
        Record rec = LastRecord();
        EXPECT_EQ(rec.state, "S1001") << item;
        EXPECT_EQ(rec.native, 3008) << item;
        EXPECT_EQ(rec.text, "memory allocation failure") << item;
    }
}

TEST_F(GetInfoTest, TraceShowsEachItemByNameAndValue) {
    ASSERT_TRUE(conn->serverVersion.SetString("7.2"));
    // All the calls run inside one capture, and the trace is read once after it has been switched
    // off. Nothing can be checked until TracedA2 returns.
    std::string log = vinfo::TracedA2([&] {
        Call(SQL_MAX_TABLE_NAME_LEN, 8);
        Call(SQL_CONVERT_DATE, 8);
        Call(SQL_DBMS_NAME, 8);
        Call(SQL_DBMS_VER, 8);
        // The one call here whose answer does not fit into 8 bytes, so the SQL_SUCCESS_WITH_INFO
        // line expected below comes from it.
        Call(SQL_KEYWORDS, 8);
        Call(SQL_DRIVER_HDBC, 8);
    });
    char hdbc[64];
    // The connection's address differs from run to run, so this expected line is built with the
    // same Hex conversion that the call's entry text uses.
    snprintf(hdbc, sizeof hdbc, ") A2:     DRIVER_HDBC=0x%08lx\n", Hex(conn));
    for (const std::string& line :
         {std::string(") A2: SQLGetInfo: hdbc=0x"), std::string(") A2:     MAX_TABLE_NAME_LEN=30\n"),
          std::string(") A2:     CONVERT_DATE=230145\n"), std::string(") A2:     DBMS_NAME=Vorda\n"),
          std::string(") A2:     DBMS_VER=7.2\n"), std::string(") A2:     KEYWORDS\n"), std::string(hdbc),
          std::string(") A2: Return code: SQL_SUCCESS_WITH_INFO\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("ABS,ACOS"), std::string::npos) << "the keyword list is not traced";
}

}  // namespace
