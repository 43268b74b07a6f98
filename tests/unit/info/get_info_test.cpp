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

constexpr unsigned char kGuard = 0xAB;

class GetInfoTest : public vinfo::InfoTest {
protected:
    // What one call left behind: return code, length output, and the bytes
    // of a guarded buffer.
    struct Result {
        SQLRETURN rc;
        SQLSMALLINT length;
        unsigned char bytes[1100];
        std::string Text() const { return reinterpret_cast<const char*>(bytes); }
        // Whether every byte from offset on is still the guard.
        bool GuardFrom(size_t offset) const {
            for (size_t i = offset; i < sizeof bytes; ++i)
                if (bytes[i] != kGuard)
                    return false;
            return true;
        }
    };

    // Calls as the exported function does, through the API frame.
    Result Call(SQLUSMALLINT item, SQLSMALLINT max, bool withBuffer = true, bool withLength = true) {
        Result r;
        memset(r.bytes, kGuard, sizeof r.bytes);
        r.length = -99;
        SQLHDBC hdbc = conn;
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
    unsigned size;
    uint32_t value;
};

// clang-format off
const FixedCase kFixedItems[] = {
    {0, 2, 32},       {1, 2, 16},      {8, 4, 1},      {9, 2, 1},       {12, 2, 0},     {15, 2, 1},
    {22, 2, 0},       {23, 2, 2},      {24, 2, 2},     {26, 4, 8},      {28, 2, 1},     {30, 2, 30},
    {31, 2, 0},       {32, 2, 30},     {33, 2, 0},     {34, 2, 30},     {35, 2, 30},    {43, 4, 1},
    {44, 4, 1},       {46, 2, 0},      {48, 4, 1},     {49, 4, 0},      {50, 4, 0},     {51, 4, 0},
    {52, 4, 288},     {53, 4, 29695},  {54, 4, 0},     {55, 4, 29695},  {56, 4, 29695}, {57, 4, 230145},
    {58, 4, 29695},   {59, 4, 29695},  {60, 4, 29695}, {61, 4, 29695},  {62, 4, 769},   {63, 4, 29695},
    {64, 4, 29695},   {65, 4, 29695},  {66, 4, 229376}, {67, 4, 229376}, {68, 4, 29695}, {69, 4, 0},
    {70, 4, 769},     {71, 4, 0},      {72, 4, 0},     {74, 2, 2},      {75, 2, 1},     {78, 4, 1},
    {79, 4, 0},       {80, 4, 0},      {81, 4, 11},    {82, 4, 0},      {83, 4, 0},     {84, 2, 0},
    {85, 2, 2},       {86, 4, 0},      {88, 2, 2},     {91, 4, 29},     {92, 4, 5},     {93, 2, 1},
    {95, 4, 0},       {96, 4, 0},      {97, 2, 0},     {98, 2, 0},      {99, 2, 0},     {100, 2, 0},
    {101, 2, 0},      {102, 4, 0},     {104, 4, 0},    {105, 4, 2047},  {106, 2, 0},    {107, 2, 0},
    {108, 4, 255},    {109, 4, 2},     {110, 4, 2},    {112, 4, 0},     {114, 2, 1},    {65003, 4, 33},
    // ODBC 3 items asked at connect
    {115, 4, 33},     {116, 2, 0},     {120, 4, 0},    {121, 4, 0},     {144, 4, 0},    {145, 4, 0},
    {146, 4, 1},      {147, 4, 1},     {150, 4, 0},    {151, 4, 0},     {167, 4, 0},    {168, 4, 0},
    {10001, 4, 0},    {10005, 2, 30},  {10021, 4, 0},  {10022, 4, 0},
};
// clang-format on

TEST_F(GetInfoTest, FixedItemsWriteTheirWidthAndValue) {
    for (const FixedCase& c : kFixedItems) {
        Result r = Call(c.item, 8);
        ASSERT_EQ(r.rc, SQL_SUCCESS) << c.item;
        EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(c.size)) << c.item;
        uint32_t got = 0;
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

// clang-format off
const TextCase kTextItems[] = {
    {6, "libvordodbc.so"}, {7, "02.01.0004"}, {11, "N"},  {14, "\\"},           {17, "Vorda"},   {19, "Y"},
    {20, "N"},          {21, "N"},         {25, "Y"},  {27, "N"},            {29, "|"},       {36, "N"},
    {37, "N"},          {38, "Y"},         {39, "Database"}, {40, ""},       {41, ":"},       {42, "No Qualifier"},
    {45, "Table"},      {73, "N"},         {77, "02.00"}, {87, "Y"},         {90, "Y"},       {94, ""},
    {103, "Y"},         {111, "Y"},        {113, "Y"},
    // ODBC 3 items asked at connect
    {10002, "N"},       {10003, "N"},
};
// clang-format on

TEST_F(GetInfoTest, TextItemsCopyTheTextAndItsNul) {
    for (const TextCase& c : kTextItems) {
        Result r = Call(c.item, 100);
        ASSERT_EQ(r.rc, SQL_SUCCESS) << c.item;
        EXPECT_EQ(r.Text(), c.text) << c.item;
        EXPECT_EQ(r.length, static_cast<SQLSMALLINT>(strlen(c.text))) << c.item;
        EXPECT_TRUE(r.GuardFrom(strlen(c.text) + 1)) << c.item;
    }
}

TEST_F(GetInfoTest, EveryTableItemIsAnsweredWithItsClassWidth) {
    for (auto items : {&Odbc2InfoItems, &Odbc3InfoItems}) {
        uint32_t count = 0;
        const InfoItem* table = items(&count);
        for (uint32_t i = 0; i < count; ++i) {
            const InfoItem& item = table[i];
            EXPECT_EQ(std::string(item.name).rfind("SQL_", 0), 0u) << item.number;
            EXPECT_EQ(FindInfoItem(item.number), &item) << item.name << " is shadowed by another row";
            Result r = Call(item.number, 1024);
            EXPECT_EQ(r.rc, SQL_SUCCESS) << item.name;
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
    struct Case {
        SQLSMALLINT max;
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
        conn->ClearErrors();
        Result r = Call(SQL_DBMS_NAME, c.max, c.withBuffer);
        EXPECT_EQ(r.rc, c.rc) << c.max;
        EXPECT_EQ(r.length, 5) << c.max;
        if (c.copied) {
            EXPECT_EQ(r.Text(), c.copied) << c.max;
            EXPECT_TRUE(r.GuardFrom(strlen(c.copied) + 1)) << c.max;
        } else {
            EXPECT_TRUE(r.GuardFrom(0)) << c.max;
        }
        EXPECT_EQ(LastRecord().state, c.rc == SQL_SUCCESS ? "" : "01004") << c.max;
    }
}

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
    EXPECT_EQ(cut.Text(), full.Text().substr(0, 255));
}

TEST_F(GetInfoTest, FixedItemsCopyNoMoreThanTheBufferHolds) {
    struct Case {
        SQLUSMALLINT item;
        SQLSMALLINT max;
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
        if (c.copied) {
            EXPECT_NE(r.bytes[0], kGuard) << c.item << "/" << c.max;
        }
    }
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
    for (SQLUSMALLINT item : {SQL_DATA_SOURCE_NAME, SQL_SERVER_NAME, SQL_DATABASE_NAME, SQL_DBMS_VER, SQL_USER_NAME}) {
        Result r = Call(item, 10);
        EXPECT_EQ(r.rc, SQL_SUCCESS) << item;
        EXPECT_EQ(r.Text(), "") << item;
        EXPECT_EQ(r.length, 0) << item;
        EXPECT_TRUE(r.GuardFrom(1)) << item;
    }
}

TEST_F(GetInfoTest, ServerFieldWithoutNulIsReadWithinTheField) {
    memset(conn->reached.shown, 'h', sizeof conn->reached.shown);
    Result r = Call(SQL_SERVER_NAME, 1000);
    EXPECT_EQ(r.rc, SQL_SUCCESS);
    EXPECT_EQ(r.Text(), std::string(sizeof conn->reached.shown, 'h'));
}

TEST_F(GetInfoTest, HandleItemsAreWrittenInFullPointerWidth) {
    int moduleAnchor = 0;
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
    SQLHSTMT given = reinterpret_cast<SQLHSTMT>(uintptr_t{0x123456789abcULL});
    SQLSMALLINT length = -1;
    SQLRETURN rc = SQL_ERROR;
    std::string log = vinfo::TracedA2([&] {
        SQLHSTMT slot = given;
        rc = GetInfo(*conn, SQL_DRIVER_HSTMT, &slot, sizeof slot, &length);
        EXPECT_EQ(slot, given);
    });
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(sizeof(SQLHSTMT)));
    EXPECT_NE(log.find(") A2:  DRIVER_HSTMT=0x123456789abc\n"), std::string::npos) << log;
    EXPECT_EQ(GetInfo(*conn, SQL_DRIVER_HSTMT, nullptr, 0, nullptr), SQL_SUCCESS);
}

TEST_F(GetInfoTest, ItemsOutsideTheTableAreAnInternalError) {
    for (SQLUSMALLINT item : {SQLUSMALLINT{200}, SQLUSMALLINT{117}, SQLUSMALLINT{10000}, SQLUSMALLINT{65535}}) {
        conn->ClearErrors();
        Result r = Call(item, 100);
        EXPECT_EQ(r.rc, SQL_ERROR) << item;
        EXPECT_TRUE(r.GuardFrom(0)) << item;
        EXPECT_EQ(r.length, -99) << item;
        Record rec = LastRecord();
        EXPECT_EQ(rec.state, "S1000") << item;
        EXPECT_EQ(rec.native, 3028) << item;
        EXPECT_EQ(rec.text, "Internal error") << item;
    }
}

TEST_F(GetInfoTest, EachCallStartsWithoutTheRecordsOfTheLast) {
    EXPECT_EQ(Call(200, 10).rc, SQL_ERROR);
    EXPECT_EQ(RecordCount(), 1u);
    EXPECT_EQ(Call(SQL_DBMS_NAME, 10).rc, SQL_SUCCESS);
    EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(GetInfoTest, HolderWithoutMemoryIsAnAllocationFailure) {
    for (SQLUSMALLINT item : {SQLUSMALLINT{SQL_DBMS_NAME}, SQLUSMALLINT{SQL_ACTIVE_STATEMENTS},
                              SQLUSMALLINT{SQL_DRIVER_HDBC}, SQLUSMALLINT{SQL_KEYWORDS}}) {
        conn->ClearErrors();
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
    std::string log = vinfo::TracedA2([&] {
        Call(SQL_MAX_TABLE_NAME_LEN, 8);
        Call(SQL_CONVERT_DATE, 8);
        Call(SQL_DBMS_NAME, 8);
        Call(SQL_DBMS_VER, 8);
        Call(SQL_KEYWORDS, 8);
        Call(SQL_DRIVER_HDBC, 8);
    });
    char hdbc[64];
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
