// vordad on loopback, driven through the protocol codec: every implemented
// request, the byte forms of every type in both directions, the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/fixture.h"

namespace vtest {
namespace {

using vordo::CQMessage;

// Adds the two exchanges most tests repeat on the fixture's connected client_. Prepare allocates
// its own statement, while Fetch works on any statement with an open cursor.
class Loopback : public ServerFixture {
protected:
    // Prepares sql on a new statement; the statement id.
    uint32_t Prepare(const std::string& sql, int expected = 0) {
        uint32_t id = client_.AllocStatement();
        vordo::PrepareRequest prepare;
        prepare.statementId()->value = id;
        SetText(prepare.statement()->value, sql);
        // gtest evaluates the streamed message only when the check fails, so on success no error
        // request is sent. That matters because an error record can be read once, and because
        // ReplyElements must still hold the prepare reply for the caller.
        EXPECT_EQ(client_.Exchange(prepare), expected) << sql << ": " << client_.Error(id).text;
        return id;
    }

    // One row's values (by column number) or the return code.
    int Fetch(uint32_t id, std::vector<uint16_t> columns, std::vector<std::string>* values,
              std::vector<bool>* nulls = nullptr, std::vector<uint16_t>* numbers = nullptr) {
        vordo::FetchRequest fetch;
        fetch.statementId()->value = id;
        // The vector is sized before it is filled, and SetAt takes the value first and the index
        // second. An empty list is valid and asks for a row without any values.
        fetch.columnNumberVector()->SetCount(static_cast<uint16_t>(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i)
            fetch.columnNumberVector()->SetAt(columns[i], static_cast<uint16_t>(i));
        int rc = client_.Exchange(fetch);
        // Values are appended, not replaced, so a caller that fetches several rows into one vector
        // must clear it in between. The pointers left null are skipped.
        for (auto* d = fetch.fetchDataSet()->List().Head(); d; d = vordo::FetchDataList::NextOf(d)) {
            // The length is passed explicitly because values may contain zero bytes; text values
            // carry their terminating zero as part of the length.
            if (values)
                values->push_back(std::string(reinterpret_cast<const char*>(d->Data()), d->Length()));
            if (nulls)
                nulls->push_back(d->IsNull());
            if (numbers)
                numbers->push_back(d->ColumnNumber());
        }
        // 0 means a row was fetched, 100 that there are no more rows, and -1 an error whose record
        // can be asked for by statement id.
        return rc;
    }
};

TEST_F(Loopback, ConnectAnswersTheVersionAndTheNativeLengths) {
    // The fixture's own client is already connected, so a fresh session is needed to look at the
    // reply to a connect request.
    TestClient second;
    ASSERT_TRUE(second.Open(server_->Port()));
    ASSERT_EQ(second.Login(), 0);
    vordo::ConnectRequest connect;
    SetText(connect.dataSource()->value, "demo");
    ASSERT_EQ(second.Exchange(connect), 0);
    EXPECT_NE(Text(connect.versionElement()->value).find("vordad"), std::string::npos);
    const uint16_t expected[13] = {10, 1, 6, 12, 8, 8, 4, 12, 4, 2, 6, 16, 1};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(connect.nativeLengthValues()->values[i], expected[i]) << "length " << i;
    // A second connect on the same session is refused with its record.
    vordo::ConnectRequest again;
    EXPECT_EQ(second.Exchange(again), -1);
    // Id 0 asks for the session's record rather than a statement's. Statements never get this id,
    // which StatementIdsAreNonZeroAndUnique checks.
    EXPECT_EQ(second.Error(0).sqlstate, "08002");
}

TEST_F(Loopback, RequestsBeforeTheConnectRequestEndTheConnection) {
    // Before the login only what a login needs is read at all.
    TestClient early;
    ASSERT_TRUE(early.Open(server_->Port()));
    ASSERT_EQ(early.Login(), 0);
    vordo::AllocStmtRequest alloc;
    // An ordinary refusal would answer -1. Here the connection ends without a reply, which the
    // client reports as -1000. The early client has done its first login step but sent no connect
    // request, and the log calls that "before the login".
    EXPECT_EQ(early.Exchange(alloc), -1000);
    EXPECT_TRUE(server_->WaitForLog("request code 0 before the login")) << server_->LogText();
}

TEST_F(Loopback, StatementIdsAreNonZeroAndUnique) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(client_.AllocStatement());
    // Option 1 drops the statement, so its id may be handed out again.
    ASSERT_EQ(client_.FreeStatement(ids[2], 1), 0);
    ids.push_back(client_.AllocStatement());
    ids.push_back(client_.AllocStatement());
    // The dropped id is taken out before comparing, since reusing it is allowed. Seven ids were
    // collected and six remain, all of statements that are still allocated, and those must differ
    // pairwise.
    ids.erase(ids.begin() + 2);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], 0u);
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
}

TEST_F(Loopback, PrepareAnswersTheDescriptionBytes) {
    Exec("CREATE TABLE t (id INTEGER NOT NULL)");
    uint32_t id = Prepare("SELECT id FROM t");
    // returnCode, count, then name, length, nullability, owner, precision,
    // scale, table, SQL type, updatable.
    std::string expected =
        Bytes({0, 0, 1, 0, 2, 0, 'i', 'd', 4, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 1, 0, 't', 4, 0, 0, 0});
    // The raw reply is compared instead of the decoded one, since a mistake made alike in encoding
    // and decoding would cancel out. Counts come low byte first ahead of their text: 2, 0, 'i',
    // 'd' is the name "id", and the two zero bytes before the precision are an empty owner.
    const std::vector<uint8_t>& reply = client_.ReplyElements();
    EXPECT_EQ(ToHex(std::string(reply.begin(), reply.end())), ToHex(expected));
    (void)id;
}

TEST_F(Loopback, DescriptionsOfDeclaredAndUntypedColumns) {
    Exec("CREATE TABLE d (a VARCHAR(30), b DECIMAL(10,2) NOT NULL, c TEXT, e BLOB)");
    Exec("INSERT INTO d VALUES ('x', 1.5, 't', x'00')");
    uint32_t id = client_.AllocStatement();
    vordo::ExecDirectRequest run;
    run.statementId()->value = id;
    SetText(run.statement()->value, "SELECT a, b, c, e, 1 + 1 AS two, 2.5 AS half, 'w' AS word, NULL AS nul FROM d");
    ASSERT_EQ(client_.Exchange(run), 0);
    struct Expect {
        const char* name;
        int sqlType;
        uint32_t length;
        uint32_t precision;
        int scale;
        int nullability;
    };
    // Declared sizes come back as length and precision: VARCHAR(30) gives 30 and 30, DECIMAL(10,2)
    // precision 10 and scale 2. TEXT and BLOB declare no size and report 65535. Nullability is 0
    // for the NOT NULL column, 1 for the other columns and 2 for expressions, where it is not
    // known.
    const Expect expected[] = {{"a", 12, 30, 30, 0, 1},       {"b", 3, 12, 10, 2, 0},     {"c", -1, 65535, 65535, 0, 1},
                               {"e", -4, 65535, 65535, 0, 1}, {"two", -5, 20, 19, 0, 2},  {"half", 8, 8, 15, 0, 2},
                               {"word", 12, 255, 255, 0, 2},  {"nul", 12, 255, 255, 0, 2}};
    vordo::ColumnDescriptionList& list = run.resultSetDescription()->List();
    // This has to be fatal: the loop below walks the list in step with the eight expected entries
    // and would run off the end of a shorter list.
    ASSERT_EQ(list.Count(), 8u);
    const vordo::ColumnDescription* d = list.Head();
    for (const Expect& e : expected) {
        EXPECT_EQ(Text(d->name), e.name);
        EXPECT_EQ(d->sqlType, e.sqlType) << e.name;
        EXPECT_EQ(d->length, e.length) << e.name;
        EXPECT_EQ(d->precision, e.precision) << e.name;
        EXPECT_EQ(d->scale, e.scale) << e.name;
        EXPECT_EQ(d->nullability, e.nullability) << e.name;
        EXPECT_FALSE(d->updatable);
        d = vordo::ColumnDescriptionList::NextOf(d);
    }
}

// One column of each type: the parameter form sent, the result form back.
struct TypeCase {
    // Used twice: as the column type in CREATE TABLE and as the label that tells which type
    // failed.
    const char* declared;
    int sqlType;
    // The bytes as a client sends them. They can differ from the result form in length, padding or
    // prefix, so the two must not be merged into one field.
    std::string parameter;
    std::string result;
};

// The order of the entries is the column order: entry i is column and parameter i + 1. A new type
// needs just a new entry here, because the test builds its table and its insert from this list.
const std::vector<TypeCase>& TypeCases() {
    // Where the two forms differ, the server has converted. CHAR(5) gets "ab" and returns it
    // padded with three blanks, and BINARY(3) pads one byte with two zeros. VARBINARY returns a
    // one-byte length before its data and BLOB a four-byte length, neither of which is part of the
    // parameter. Text ends in a zero byte both ways.
    static const std::vector<TypeCase> cases = {
        {"INTEGER", 4, Bytes({0xFE, 0xFF, 0xFF, 0xFF}), Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"BIGINT", -5, Bytes({0, 0x80, 0, 0, 0, 0, 0x2A, 0, 1, 0}), Bytes({0, 0, 0, 0, 0, 0, 0x2A, 0, 1, 0})},
        {"SMALLINT", 5, Bytes({0x39, 0x30}), Bytes({0x39, 0x30})},
        {"TINYINT", -6, Bytes({0x80}), Bytes({0x80})},
        {"BIT", -7, Bytes({1}), Bytes({1})},
        {"BOOLEAN", -7, Bytes({0}), Bytes({0})},
        // SQLite keeps a REAL as a double: it comes back in that form.
        {"REAL", 7, Bytes({0, 0, 0xC0, 0x3F}), Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"FLOAT", 6, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0xBF}), Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0xBF})},
        {"DOUBLE", 8, Bytes({0x1F, 0x85, 0xEB, 0x51, 0xB8, 0x1E, 0x09, 0x40}),
         Bytes({0x1F, 0x85, 0xEB, 0x51, 0xB8, 0x1E, 0x09, 0x40})},
        // 123.45 normalized as the driver sends it; back with the scale.
        {"NUMERIC(10,2)", 2, Bytes({0, 0xF3, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x34, 0x12}),
         Bytes({0, 0xFE, 0x45, 0x23, 0x01, 0, 0, 0, 0, 0})},
        {"DECIMAL(12,3)", 3, Bytes({1, 0xFF, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0}),
         Bytes({1, 0xFD, 0x00, 0x05, 0, 0, 0, 0, 0, 0})},
        {"CHAR(5)", 1, Bytes({'a', 'b', 0}), Bytes({'a', 'b', ' ', ' ', ' ', 0})},
        {"VARCHAR(20)", 12, Bytes({0xC3, 0xA9, 't', 0xC3, 0xA9, 0}), Bytes({0xC3, 0xA9, 't', 0xC3, 0xA9, 0})},
        {"TEXT", -1, Bytes({'l', 'o', 'n', 'g', 0}), Bytes({'l', 'o', 'n', 'g', 0})},
        {"BLOB", -4, Bytes({0, 0xFF, 0}), Bytes({3, 0, 0, 0, 0, 0xFF, 0})},
        {"VARBINARY(10)", -3, Bytes({0xAB, 0xCD}), Bytes({2, 0xAB, 0xCD})},
        {"BINARY(3)", -2, Bytes({0xAB}), Bytes({0xAB, 0, 0})},
        {"DATE", 9, Bytes({0xD1, 0x07, 2, 0, 3, 0}), Bytes({0xD1, 0x07, 2, 0, 3, 0})},
        {"TIME", 10, Bytes({23, 0, 59, 0, 58, 0}), Bytes({23, 0, 59, 0, 58, 0})},
        {"TIMESTAMP", 11, Bytes({0xD1, 0x07, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x80, 0xB2, 0xE6, 0x0E}),
         Bytes({0xD1, 0x07, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x80, 0xB2, 0xE6, 0x0E})},
        {"DATETIME", 11, Bytes({0xD0, 0x07, 12, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         Bytes({0xD0, 0x07, 12, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    return cases;
}

TEST_F(Loopback, EveryTypeTravelsBothWays) {
    const std::vector<TypeCase>& cases = TypeCases();
    std::string create = "CREATE TABLE every (";
    std::string insert = "INSERT INTO every VALUES (";
    for (size_t i = 0; i < cases.size(); ++i) {
        // For three entries this gives "c1 INTEGER, c2 BIGINT, c3 SMALLINT" and "?, ?, ?". Columns
        // and parameters count from 1 in the protocol, hence i + 1 here and below.
        create += (i ? ", c" : "c") + std::to_string(i + 1) + " " + cases[i].declared;
        insert += i ? ", ?" : "?";
    }
    Exec(create + ")");
    uint32_t id = Prepare(insert + ")");
    // A row of values, then a row of NULLs through the same statement.
    for (bool null : {false, true}) {
        // A new request for each row, so that the second one carries the NULL parameters alone and
        // not those of the first as well.
        vordo::ExecuteRequest execute;
        execute.statementId()->value = id;
        for (size_t i = 0; i < cases.size(); ++i)
            AddParameter(execute, static_cast<uint16_t>(i + 1), cases[i].sqlType, null ? "" : cases[i].parameter, null);
        ASSERT_EQ(client_.Exchange(execute), 0) << client_.Error(id).text;
    }
    // Ordering by rowid returns the rows as they were inserted, the values first and then the
    // NULLs, which the two fetches below rely on.
    uint32_t query = Prepare("SELECT * FROM every ORDER BY rowid");
    vordo::ExecuteRequest run;
    run.statementId()->value = query;
    ASSERT_EQ(client_.Exchange(run), 0);
    std::vector<uint16_t> all;
    for (size_t i = 0; i < cases.size(); ++i)
        all.push_back(static_cast<uint16_t>(i + 1));
    std::vector<std::string> values;
    std::vector<bool> nulls;
    // The columns are requested in ascending order and each once, so values[i] belongs to
    // cases[i].
    ASSERT_EQ(Fetch(query, all, &values, &nulls), 0);
    ASSERT_EQ(values.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_FALSE(nulls[i]) << cases[i].declared;
        EXPECT_EQ(ToHex(values[i]), ToHex(cases[i].result)) << cases[i].declared;
    }
    // Fetch appends, so without clearing, the checks below would look at the first row again.
    values.clear();
    nulls.clear();
    ASSERT_EQ(Fetch(query, all, &values, &nulls), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(nulls[i]) << cases[i].declared;
        EXPECT_TRUE(values[i].empty()) << cases[i].declared;
    }
    EXPECT_EQ(Fetch(query, all, nullptr), 100);
}

TEST_F(Loopback, FetchSendsTheRequestedColumnsInOrderAndEndsWith100) {
    Exec("CREATE TABLE f (a INTEGER, b VARCHAR(5), c INTEGER)");
    Exec("INSERT INTO f VALUES (1, 'one', 10), (2, 'two', 20)");
    uint32_t id = client_.AllocStatement();
    ASSERT_EQ(client_.ExecDirect(id, "SELECT a, b, c FROM f ORDER BY a"), 0);

    std::vector<std::string> values;
    std::vector<uint16_t> numbers;
    // Column 3 is asked for twice and ahead of column 1, but the reply holds each requested column
    // once, in ascending order. values[0] is therefore a with 1 and values[1] is c with 10.
    ASSERT_EQ(Fetch(id, {3, 1, 3}, &values, nullptr, &numbers), 0);
    EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 3}));
    EXPECT_EQ(ToHex(values[0]), ToHex(LE32(1)));
    EXPECT_EQ(ToHex(values[1]), ToHex(LE32(10)));

    vordo::RowNumberRequest number;
    number.statementId()->value = id;
    ASSERT_EQ(client_.Exchange(number), 0);
    EXPECT_EQ(number.rowNumber()->value, 1u);

    vordo::GetDataRequest get;
    get.statementId()->value = id;
    // Column 2 was not among the fetched ones; it is read afterwards from the row the cursor
    // stands on.
    get.columnNumber()->value = 2;
    ASSERT_EQ(client_.Exchange(get), 0);
    EXPECT_EQ(get.fetchData()->ColumnNumber(), 2);
    // The explicit length 4 keeps the terminating zero in the expected string, which a plain
    // literal would lose.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(get.fetchData()->Data()), get.fetchData()->Length()),
              std::string("one\0", 4));

    // No columns asked: the row still moves on.
    values.clear();
    ASSERT_EQ(Fetch(id, {}, &values), 0);
    EXPECT_TRUE(values.empty());
    // The same request object is exchanged again and its row number is overwritten by the new
    // reply: 1 before, 2 now.
    ASSERT_EQ(client_.Exchange(number), 0);
    EXPECT_EQ(number.rowNumber()->value, 2u);

    ASSERT_EQ(Fetch(id, {1}, &values), 100);
    // The raw reply is read before the error request below replaces it. 64 is hexadecimal for 100,
    // low byte first, and the last two bytes are a value count of zero.
    EXPECT_EQ(ToHex(std::string(client_.ReplyElements().begin(), client_.ReplyElements().end())),
              "64 00 00 00");  // return code 100, an empty row
    // The return code in a record is that of the error request itself: 0 means a record was found,
    // even though the fetch answered 100. Asking again gives 100, as nothing is left.
    ServerRecord record = client_.Error(id);
    EXPECT_EQ(record.returnCode, 0);
    EXPECT_EQ(record.sqlstate, "02000");
    EXPECT_FALSE(record.text.empty());
    // The record is read once.
    EXPECT_EQ(client_.Error(id).returnCode, 100);

    // After the end there is no current row, so reading a column is an error and not another 100.
    // The refused reply must also replace the value "one" that get still held from the first row.
    ASSERT_EQ(client_.Exchange(get), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "24000");
    EXPECT_TRUE(get.fetchData()->IsNull());
}

TEST_F(Loopback, BadColumnNumbersAreRefused) {
    uint32_t id = client_.AllocStatement();
    ASSERT_EQ(client_.ExecDirect(id, "SELECT 1, 2"), 0);
    std::vector<std::string> values;
    // One bad number refuses the whole fetch, even though column 1 exists.
    EXPECT_EQ(Fetch(id, {1, 3}, &values), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "S1002");
    EXPECT_EQ(Fetch(id, {0}, &values), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "S1002");
    // The query has a single row, so getting it now shows that the two refused fetches did not
    // move the cursor. The row is also needed below: without one, reading a column would give
    // 24000 instead of S1002.
    ASSERT_EQ(Fetch(id, {2}, &values), 0);
    vordo::GetDataRequest get;
    get.statementId()->value = id;
    // The column number is signed here, so a negative one can be sent and has to be refused like 0
    // and 3.
    for (int16_t column : {0, 3, -1}) {
        get.columnNumber()->value = column;
        EXPECT_EQ(client_.Exchange(get), -1);
        EXPECT_EQ(client_.Error(id).sqlstate, "S1002");
    }
}

TEST_F(Loopback, RowCountCountsChangedRows) {
    Exec("CREATE TABLE r (a INTEGER)");
    uint32_t id = client_.AllocStatement();
    vordo::RowCountRequest count;
    count.statementId()->value = id;
    ASSERT_EQ(client_.Exchange(count), 0);
    EXPECT_EQ(count.numberOfRows()->value, -1);  // nothing executed yet

    struct Step {
        const char* sql;
        int32_t rows;
    };
    // The steps build on each other and run on one statement. Three rows go in, two of them have a
    // > 1 and are changed, and the last step deletes all three. A CREATE counts 0 rows, while a
    // SELECT gives -1 because its rows are not counted. DELETE follows the SELECT without closing
    // its cursor first.
    for (const Step& step :
         {Step{"INSERT INTO r VALUES (1), (2), (3)", 3}, Step{"UPDATE r SET a = a + 1 WHERE a > 1", 2},
          Step{"CREATE TABLE r2 (b)", 0}, Step{"SELECT * FROM r", -1}, Step{"DELETE FROM r", 3}}) {
        ASSERT_EQ(client_.ExecDirect(id, step.sql), 0) << step.sql;
        ASSERT_EQ(client_.Exchange(count), 0);
        EXPECT_EQ(count.numberOfRows()->value, step.rows) << step.sql;
    }
}

TEST_F(Loopback, ExecuteTakesNewParametersEachTime) {
    Exec("CREATE TABLE p (a INTEGER, b VARCHAR(10))");
    Exec("INSERT INTO p VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    uint32_t id = Prepare("SELECT b FROM p WHERE a = ?");
    // The order differs from that of the table, so a value kept from the previous execution would
    // return the wrong name.
    for (int a : {3, 1, 2}) {
        vordo::ExecuteRequest execute;
        execute.statementId()->value = id;
        AddParameter(execute, 1, 4, LE32(static_cast<uint32_t>(a)));
        ASSERT_EQ(client_.Exchange(execute), 0);
        std::vector<std::string> values;
        ASSERT_EQ(Fetch(id, {1}, &values), 0);
        // The empty first entry lets a serve directly as the index.
        const char* names[] = {"", "one", "two", "three"};
        EXPECT_EQ(values[0], std::string(names[a]) + '\0');
        // Reading to the end shows that exactly one row matched before the statement is executed
        // again.
        EXPECT_EQ(Fetch(id, {1}, &values), 100);
    }
    // A parameter the statement does not have.
    vordo::ExecuteRequest wrong;
    wrong.statementId()->value = id;
    AddParameter(wrong, 2, 4, LE32(1));
    EXPECT_EQ(client_.Exchange(wrong), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "07001");
    // Parameters may be left out (SQL_IGNORE): they are NULL.
    vordo::ExecuteRequest none;
    none.statementId()->value = id;
    // With a NULL parameter "a = ?" is true for no row, so the execution succeeds and the first
    // fetch already answers 100.
    ASSERT_EQ(client_.Exchange(none), 0);
    std::vector<std::string> values;
    EXPECT_EQ(Fetch(id, {1}, &values), 100);
}

// The session keeps parameter values from one execution to the next: a
// long value, then shorter ones, other kinds and NULL in the same place.
TEST_F(Loopback, AParameterMayChangeItsLengthAndKindBetweenExecutions) {
    Exec("CREATE TABLE k (n INTEGER PRIMARY KEY, v VARCHAR(300))");
    // The column n is left out, so SQLite numbers the rows itself, and ORDER BY n later returns
    // them in the order of the executions.
    uint32_t id = Prepare("INSERT INTO k (v) VALUES (?)");
    struct Run {
        int sqlType;
        std::string bytes;
        bool isNull;
    };
    const std::string longText(200, 'x');
    // The 200 characters come first so that leftovers would show in the shorter values after them.
    // The empty text is a single zero byte and must stay apart from NULL, which is sent with the
    // flag and no bytes.
    for (const Run& r : {Run{12, longText + '\0', false}, Run{12, std::string(1, '\0'), false},
                         Run{12, std::string("ab\0", 3), false}, Run{4, LE32(7), false}, Run{12, "", true}}) {
        vordo::ExecuteRequest execute;
        execute.statementId()->value = id;
        AddParameter(execute, 1, r.sqlType, r.bytes, r.isNull);
        ASSERT_EQ(client_.Exchange(execute), 0) << client_.Error(id).text;
    }
    uint32_t query = client_.AllocStatement();
    ASSERT_EQ(client_.ExecDirect(query, "SELECT v FROM k ORDER BY n"), 0);
    // The first entry is a null pointer because row 0 is compared with longText. There is no entry
    // for row 4, the NULL, and the loop leaves that row before it would use the index. The integer
    // 7 comes back as "7" because the column has text affinity.
    const char* expected[] = {nullptr, "", "ab", "7"};
    for (size_t row = 0; row < 5; ++row) {
        std::vector<std::string> values;
        std::vector<bool> nulls;
        ASSERT_EQ(Fetch(query, {1}, &values, &nulls), 0) << row;
        if (row == 4) {
            EXPECT_TRUE(nulls[0]);
            continue;
        }
        std::string text = row == 0 ? longText : expected[row];
        EXPECT_EQ(values[0], text + '\0') << row;
    }
}

TEST_F(Loopback, FreeStatementOptions) {
    uint32_t id = Prepare("SELECT 1");
    vordo::ExecuteRequest execute;
    execute.statementId()->value = id;
    ASSERT_EQ(client_.Exchange(execute), 0);
    std::vector<std::string> values;
    ASSERT_EQ(client_.FreeStatement(id, 0), 0);  // close: the cursor ends
    EXPECT_EQ(Fetch(id, {1}, &values), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "24000");
    // Closing ended the cursor but kept the prepared statement, so the same request opens a new
    // cursor without another prepare.
    ASSERT_EQ(client_.Exchange(execute), 0);  // still prepared
    ASSERT_EQ(Fetch(id, {1}, &values), 0);
    EXPECT_EQ(client_.FreeStatement(id, 2), 0);  // unbind
    EXPECT_EQ(client_.FreeStatement(id, 3), 0);  // reset parameters
    // An unknown option is an error that leaves the statement in place, which is why the drop
    // below still succeeds.
    EXPECT_EQ(client_.FreeStatement(id, 7), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "S1092");
    ASSERT_EQ(client_.FreeStatement(id, 1), 0);  // drop
    EXPECT_EQ(client_.Exchange(execute), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "S1000");
    // The id went with the first drop, so a second one is refused like any other use of it.
    EXPECT_EQ(client_.FreeStatement(id, 1), -1);
}

TEST_F(Loopback, EngineErrorsLeaveOneRecordWithFileAndLine) {
    Exec("CREATE TABLE u (a INTEGER PRIMARY KEY, b TEXT NOT NULL)");
    Exec("INSERT INTO u VALUES (1, 'x')");
    struct Case {
        const char* sql;
        const char* sqlstate;
        int native;
    };
    // The native codes are SQLite's: 1 is its general error, 1555 a primary key violation and 1299
    // a NOT NULL violation. The last two cases have 0 because SQLite does not treat them as
    // errors: it compiles the first statement and leaves the rest, and accepts empty text. The
    // server refuses both itself.
    for (const Case& c :
         {Case{"SELEC 1", "37000", 1}, Case{"SELECT * FROM nowhere", "S0002", 1},
          Case{"INSERT INTO u VALUES (1, 'y')", "23000", 1555}, Case{"INSERT INTO u VALUES (2, NULL)", "23000", 1299},
          Case{"SELECT 1; SELECT 2", "37000", 0}, Case{"", "37000", 0}}) {
        uint32_t id = client_.AllocStatement();
        vordo::ExecDirectRequest run;
        run.statementId()->value = id;
        SetText(run.statement()->value, c.sql);
        EXPECT_EQ(client_.Exchange(run), -1) << c.sql;
        // A failed request must not leave a description behind, or a client would expect columns
        // that do not exist.
        EXPECT_EQ(run.resultSetDescription()->List().Count(), 0u);
        // Another statement's id does not read the record.
        EXPECT_EQ(client_.Error(id + 1000).returnCode, 100);
        ServerRecord record = client_.Error(id);
        EXPECT_EQ(record.returnCode, 0);
        EXPECT_EQ(record.sqlstate, c.sqlstate) << c.sql << ": " << record.text;
        EXPECT_EQ(record.native, c.native) << c.sql;
        EXPECT_FALSE(record.text.empty());
        EXPECT_NE(record.file.find(".cpp"), std::string::npos) << record.file;
        EXPECT_GT(record.line, 0);
    }
}

TEST_F(Loopback, RefusedRequestsAnswerWellFormedReplies) {
    uint32_t id = client_.AllocStatement();
    // The session has allocated just one statement, so this id belongs to none.
    uint32_t missing = id + 1000;
    // Each decodes whole: the reply carries every element of its code.
    vordo::TypeInfoRequest typeInfo;
    typeInfo.statementId()->value = id;
    typeInfo.sqlDataType()->value = 999;
    vordo::TablesRequest tables;
    tables.statementId()->value = missing;
    vordo::GetCursorNameRequest cursorName;
    cursorName.statementId()->value = missing;
    vordo::TransactRequest transact;
    transact.transactionType()->value = 7;
    vordo::MaxRowsRequest maxRows;
    maxRows.statementId()->value = missing;
    struct Case {
        CQMessage* message;
        uint32_t errorId;
        uint32_t replyLength;
        const char* sqlstate;
    };
    // The length tells a full reply from a cut one: 2 bytes are the return code alone, 4 are the
    // return code and one empty element after it. The transaction request names no statement, so
    // its record is read under id 0.
    for (const Case& c :
         {Case{&typeInfo, id, 4, "S1004"}, Case{&tables, missing, 4, "S1000"}, Case{&cursorName, missing, 4, "S1000"},
          Case{&transact, 0, 2, "S1012"}, Case{&maxRows, missing, 2, "S1000"}}) {
        EXPECT_EQ(client_.Exchange(*c.message), -1) << c.message->MessageCode();
        // The length has to be checked before the record is asked for, because that exchange puts
        // its own reply in place of this one.
        EXPECT_EQ(client_.ReplyElements().size(), c.replyLength) << c.message->MessageCode();
        ServerRecord record = client_.Error(c.errorId);
        EXPECT_EQ(record.sqlstate, c.sqlstate) << c.message->MessageCode() << ": " << record.text;
    }
}

TEST_F(Loopback, DisconnectEndsTheSession) {
    vordo::DisconnectRequest disconnect;
    ASSERT_EQ(client_.Exchange(disconnect), 0);
    // The server still answers the request, with nothing but the return code, and closes the
    // connection after that.
    EXPECT_EQ(client_.ReplyElements().size(), 2u);
    EXPECT_TRUE(client_.ReadUntilClosed());
    EXPECT_TRUE(server_->WaitForLog("disconnected"));
}

TEST_F(Loopback, StopEndsOpenSessionsCleanly) {
    Exec("CREATE TABLE s (a)");
    Exec("INSERT INTO s VALUES (1), (2)");
    uint32_t id = client_.AllocStatement();
    // The cursor stays open with both rows unread, so the server has to stop while a statement is
    // still active.
    ASSERT_EQ(client_.ExecDirect(id, "SELECT a FROM s"), 0);
    // The second session is connected but has nothing running, so both kinds of open session are
    // covered by one stop.
    TestClient idle;
    ASSERT_TRUE(idle.Start(server_->Port()));
    EXPECT_EQ(server_->Stop(), 0);
    // Both clients must see their connection closed, and the exit status 0 above shows that open
    // sessions do not turn the stop into a failure.
    EXPECT_TRUE(client_.ReadUntilClosed());
    EXPECT_TRUE(idle.ReadUntilClosed());
    EXPECT_NE(server_->LogText().find("stopped"), std::string::npos);
}

}  // namespace
}  // namespace vtest
