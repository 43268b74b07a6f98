// The catalog requests and the type catalogue on a real vordad: the ODBC
// 2.0 columns of each result, the rows of a small schema, search patterns
// with their escape, and arguments that must be taken literally.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"
#include "wire/null_marks.h"

namespace vtest {
namespace {

using Strings = std::vector<std::string>;

// Fixture with a small schema in which each object has a purpose for some test, and one helper per
// catalog request. The helpers share the statement id_, and each returns its result as a
// ResultRows, so a later request on the statement does not disturb what a test already holds.
class Catalog : public ServerFixture {
protected:
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before statements are sent to a server that may not be up.
    void SetUp() override {
        ServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The id is an INTEGER PRIMARY KEY, which in SQLite is the row id itself: it cannot be
        // NULL and has no index of its own. Both facts show in the expected rows below.
        Exec(
            "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, balance DECIMAL(10,2),"
            " joined DATE, notes TEXT)");
        // A key of two columns gets an index from the engine, unlike the key of customer.
        Exec(
            "CREATE TABLE order_line (order_no INTEGER NOT NULL, line INTEGER NOT NULL, item CHAR(8),"
            " PRIMARY KEY (order_no, line))");
        // Differs from order_line in the one character that '_' matches, so a search shows whether
        // the underscore was taken as a wildcard or as itself. Its column has no type.
        Exec("CREATE TABLE orderXline (a)");
        // One index is unique and descending, the other is neither and has two columns, so
        // uniqueness, collation and the sequence number each take more than one value.
        Exec("CREATE UNIQUE INDEX customer_name ON customer (name DESC)");
        Exec("CREATE INDEX customer_joined ON customer (joined, balance)");
        Exec("CREATE VIEW rich AS SELECT name FROM customer WHERE balance > 1000");
        // SQLite lets a key column that is not INTEGER hold NULL unless it is declared NOT NULL,
        // so this key may or may not identify a row, as the caller's view of NULLs decides.
        Exec("CREATE TABLE loose (code VARCHAR(4) PRIMARY KEY, v)");
        // A name full of quotes and SQL, to be matched as the text it is.
        Exec("CREATE TABLE \"it's\"\" ; DROP TABLE customer; --\" (x INTEGER)");
        id_ = client_.AllocStatement();
    }

    // The arguments are ordered by how often the tests use them, not as in the request: table,
    // type, qualifier, owner. Those left out go as empty text without a null mark, which the
    // server takes as no restriction.
    ResultRows Tables(const std::string& table, const std::string& type = "", const std::string& qualifier = "",
                      const std::string& owner = "") {
        vordo::TablesRequest r;
        r.statementId()->value = id_;
        SetText(r.tableQualifier()->value, qualifier);
        SetText(r.tableOwner()->value, owner);
        SetText(r.tableName()->value, table);
        SetText(r.tableType()->value, type);
        return ReadResult(client_, r, id_);
    }
    // Sets the two patterns and leaves qualifier and owner as the request object starts with them.
    ResultRows Columns(const std::string& table, const std::string& column) {
        vordo::ColumnsRequest r;
        r.statementId()->value = id_;
        SetText(r.tableName()->value, table);
        SetText(r.columnName()->value, column);
        return ReadResult(client_, r, id_);
    }
    // With unique 0 the unique indexes alone are listed, with 1 all of them. Both numbers have to
    // be 0 or 1; the test of refused arguments sends others.
    ResultRows Statistics(const std::string& table, int unique, int accuracy = 0) {
        vordo::StatisticsRequest r;
        r.statementId()->value = id_;
        SetText(r.tableName()->value, table);
        r.indexType()->value = unique;
        r.accuracy()->value = accuracy;
        return ReadResult(client_, r, id_);
    }
    // The numbers are those of ODBC: type 1 asks for the columns that identify a row, 2 for those
    // that change with each update; scope runs from 0, the current row, to 2, the session;
    // nullable 0 rules out columns that may hold NULL.
    ResultRows SpecialColumns(int type, const std::string& table, int scope, int nullable) {
        vordo::SpecialColumnsRequest r;
        r.statementId()->value = id_;
        r.specialColumnType()->value = type;
        SetText(r.tableName()->value, table);
        r.specialColumnScope()->value = scope;
        r.nullability()->value = nullable;
        return ReadResult(client_, r, id_);
    }
    ResultRows Privileges(const std::string& table) {
        vordo::TablePrivilegesRequest r;
        r.statementId()->value = id_;
        SetText(r.tableName()->value, table);
        return ReadResult(client_, r, id_);
    }
    // Type 0 asks for the whole catalogue, other numbers for one type.
    ResultRows TypeInfo(int type) {
        vordo::TypeInfoRequest r;
        r.statementId()->value = id_;
        r.sqlDataType()->value = type;
        return ReadResult(client_, r, id_);
    }

    // A request of a client that took catalog-nulls: nullopt is a null
    // argument, sent as empty text with its bit set.
    using Arg = std::optional<std::string>;
    // Fills and sends a request with null marks. The listed elements must belong to r and be
    // string elements, as the result of Find is cast and used without a check.
    ResultRows Marked(vordo::CQMessage& r, std::initializer_list<std::pair<vordo::Eid, Arg>> args) {
        r.statementId()->value = id_;
        // The marks are added even when no argument is null: their presence is what makes an empty
        // text mean an empty text, and not a missing argument.
        EXPECT_TRUE(vordo::AddNullMarks(r));
        for (const auto& [element, value] : args) {
            // A null is written as empty text as well, so its bit is the one thing that tells it
            // from a real empty argument.
            SetText(static_cast<vordo::StringElement*>(r.Find(element))->value, value.value_or(""));
            if (!value)
                vordo::MarkNull(r, element);
        }
        return ReadResult(client_, r, id_);
    }
    // Takes the arguments in the order of the request, unlike Tables. The type is null, and so no
    // restriction, unless a test names one.
    ResultRows MarkedTables(Arg qualifier, Arg owner, Arg table, Arg type = std::nullopt) {
        using vordo::Eid;
        vordo::TablesRequest r;
        return Marked(r, {{Eid::tableQualifier, qualifier},
                          {Eid::tableOwner, owner},
                          {Eid::tableName, table},
                          {Eid::tableType, type}});
    }
    // The qualifier is always sent as null here; owner, table and column are what the tests vary.
    ResultRows MarkedColumns(Arg owner, Arg table, Arg column) {
        using vordo::Eid;
        vordo::ColumnsRequest r;
        return Marked(r, {{Eid::tableQualifier, std::nullopt},
                          {Eid::tableOwner, owner},
                          {Eid::tableName, table},
                          {Eid::columnName, column}});
    }

    uint32_t id_ = 0;
};

// The ODBC 2.0 result columns: names in order and SQL types.
TEST_F(Catalog, EveryResultHasTheStandardColumns) {
    // The ODBC codes for VARCHAR, SMALLINT and INTEGER, kept short so that the lists of types line
    // up with the names.
    const int V = 12, S = 5, I = 4;
    struct Case {
        const char* what;
        ResultRows result;
        Strings names;
        std::vector<int> types;
    };
    // All six requests run while this list is built, one after the other on the same statement;
    // the loop below merely compares the stored results.
    std::vector<Case> cases = {
        {"tables",
         Tables("%"),
         {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "TABLE_TYPE", "REMARKS"},
         {V, V, V, V, V}},
        {"columns",
         Columns("customer", ""),
         {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME", "PRECISION",
          "LENGTH", "SCALE", "RADIX", "NULLABLE", "REMARKS"},
         {V, V, V, V, S, V, I, I, S, S, S, V}},
        {"statistics",
         Statistics("customer", 1),
         {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "NON_UNIQUE", "INDEX_QUALIFIER", "INDEX_NAME", "TYPE",
          "SEQ_IN_INDEX", "COLUMN_NAME", "COLLATION", "CARDINALITY", "PAGES", "FILTER_CONDITION"},
         {V, V, V, S, V, V, S, S, V, V, I, I, V}},
        {"special columns",
         SpecialColumns(1, "customer", 0, 1),
         {"SCOPE", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME", "PRECISION", "LENGTH", "SCALE", "PSEUDO_COLUMN"},
         {S, V, S, V, I, I, S, S}},
        {"table privileges",
         Privileges("customer"),
         {"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "GRANTOR", "GRANTEE", "PRIVILEGE", "IS_GRANTABLE"},
         {V, V, V, V, V, V, V}},
        {"type catalogue",
         TypeInfo(0),
         {"TYPE_NAME", "DATA_TYPE", "PRECISION", "LITERAL_PREFIX", "LITERAL_SUFFIX", "CREATE_PARAMS", "NULLABLE",
          "CASE_SENSITIVE", "SEARCHABLE", "UNSIGNED_ATTRIBUTE", "MONEY", "AUTO_INCREMENT", "LOCAL_TYPE_NAME",
          "MINIMUM_SCALE", "MAXIMUM_SCALE"},
         {V, S, I, V, V, V, S, S, S, S, S, S, V, S, S}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.result.returnCode, 0) << c.what << ": " << client_.Error(id_).text;
        EXPECT_EQ(c.result.names, c.names) << c.what;
        EXPECT_EQ(c.result.types, c.types) << c.what;
        // The arguments were chosen to find something in the schema, so an empty result means a
        // request that described its columns but lost its rows.
        EXPECT_FALSE(c.result.rows.empty()) << c.what;
    }
}

TEST_F(Catalog, TablesMatchPatternsTypesAndEscapes) {
    struct Case {
        std::string table, type;
        Strings names;
    };
    // The name as it is stored: the doubled quote in the CREATE statement stands for one. It has
    // neither '%' nor '_', so as a pattern it matches itself alone.
    const std::string odd = "it's\" ; DROP TABLE customer; --";
    // The expected order is by type and then by name: sqlite_schema is a SYSTEM TABLE and leads,
    // the view rich comes last. Between them orderXline stands before order_line, because 'X' has
    // a lower code than '_'. In the case of c_stomer the pattern does match customer, but the type
    // VIEW rules it out.
    for (const Case& c : std::vector<Case>{
             {"", "", {"sqlite_schema", "customer", odd, "loose", "orderXline", "order_line", "rich"}},
             {"order_line", "", {"orderXline", "order_line"}},  // '_' is any character
             {"order\\_line", "", {"order_line"}},              // unless escaped
             {"ORDER%", "", {"orderXline", "order_line"}},      // names compare without case
             {"%r", "", {"customer"}},
             {"", "VIEW", {"rich"}},
             {"", "'TABLE', 'VIEW'", {"customer", odd, "loose", "orderXline", "order_line", "rich"}},
             {"", "SYSTEM TABLE", {"sqlite_schema"}},
             {"c_stomer", "VIEW", {}},
             {odd, "", {odd}},
             {"x' OR '1'='1", "", {}},
             {"%' --", "", {}},
         }) {
        ResultRows r = Tables(c.table, c.type);
        ASSERT_EQ(r.returnCode, 0) << c.table << ": " << client_.Error(id_).text;
        EXPECT_EQ(r.Column("TABLE_NAME"), c.names) << "[" << c.table << "] [" << c.type << "]";
    }
    // Nothing was dropped on the way.
    EXPECT_EQ(Tables("customer").rows.size(), 1u);
    // A pattern with one match, to check the whole row: qualifier, owner and remarks are NULL, not
    // empty.
    ResultRows all = Tables("cust%");
    ASSERT_EQ(all.rows.size(), 1u);
    EXPECT_EQ(all.rows[0], (Strings{"NULL", "NULL", "customer", "TABLE", "NULL"}));
}

TEST_F(Catalog, TablesEnumeratesTypesAndHasNoQualifiersOrOwners) {
    // A type of '%' with all else empty lists the types instead of the tables, so the names in
    // those three rows are NULL.
    ResultRows types = Tables("", "%");
    EXPECT_EQ(types.Column("TABLE_TYPE"), (Strings{"SYSTEM TABLE", "TABLE", "VIEW"}));
    EXPECT_EQ(types.Column("TABLE_NAME"), (Strings{"NULL", "NULL", "NULL"}));
    // The same form with '%' as the qualifier, and then as the owner, lists what the engine has of
    // them, which is nothing.
    EXPECT_TRUE(Tables("", "", "%").rows.empty());
    EXPECT_TRUE(Tables("", "", "", "%").rows.empty());
    // An owner this engine does not have finds nothing; all-% finds all.
    EXPECT_TRUE(Tables("customer", "", "", "dbo").rows.empty());
    // With a table name beside them the two '%' are ordinary patterns again, and they match even
    // though the table's qualifier and owner are NULL.
    EXPECT_EQ(Tables("customer", "", "%", "%").rows.size(), 1u);
}

// With catalog-nulls' mark: a null argument matches everything, an empty
// pattern no name; SQLite's objects have no schema, so an empty owner names
// them all and a schema name none.
TEST_F(Catalog, MarkedNullsAndEmptiesOnAnEngineWithoutSchemas) {
    // An empty optional, which Marked sends as a null argument; std::string("") in the cases is a
    // real, empty argument.
    const std::optional<std::string> null;
    struct Case {
        const char* what;
        std::optional<std::string> owner, table;
        size_t rows;
    } cases[] = {
        {"null owner", null, std::string("customer"), 1},
        {"empty owner: objects without a schema", std::string(""), std::string("customer"), 1},
        {"a schema's name", std::string("main"), std::string("customer"), 0},
        {"all-% owner", std::string("%"), std::string("customer"), 1},
        {"null table pattern", null, null, 7},
        {"empty table pattern: no name", null, std::string(""), 0},
    };
    // The seven rows of a null table pattern are sqlite_schema, the five tables and the view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultRows r = MarkedTables(null, c.owner, c.table);
        EXPECT_EQ(r.rows.size(), c.rows);
        if (!r.rows.empty()) {
            EXPECT_EQ(r.Column("TABLE_OWNER")[0], "NULL");
        }
    }
    // The five are the columns of customer: a null column pattern restricts nothing, while the
    // empty ones in the next two checks match no name.
    EXPECT_EQ(MarkedColumns(null, std::string("customer"), null).rows.size(), 5u);
    EXPECT_TRUE(MarkedColumns(null, std::string("customer"), std::string("")).rows.empty());
    EXPECT_TRUE(MarkedColumns(null, std::string(""), null).rows.empty());
    // The enumerations ask for empty names, not null ones: owner % with a
    // null table is a search of every table.
    EXPECT_TRUE(MarkedTables(std::string(""), std::string("%"), std::string("")).rows.empty());
    EXPECT_EQ(MarkedTables(null, std::string("%"), null).rows.size(), 7u);
    // With real empty texts around it the '%' still lists the types, and there are three: SYSTEM
    // TABLE, TABLE and VIEW.
    EXPECT_EQ(MarkedTables(std::string(""), std::string(""), std::string(""), std::string("%")).rows.size(), 3u);
    // Without the mark, an empty table pattern is every table, as before.
    EXPECT_EQ(Tables("").rows.size(), 7u);
}

TEST_F(Catalog, ColumnsDescribeTheDeclaredTypes) {
    ResultRows r = Columns("customer", "");
    ASSERT_EQ(r.returnCode, 0);
    // COLUMN_NAME, DATA_TYPE, TYPE_NAME, PRECISION, LENGTH, SCALE, RADIX, NULLABLE
    std::vector<Strings> expected = {
        {"id", "4", "INTEGER", "10", "4", "0", "10", "0"},
        {"name", "12", "VARCHAR", "40", "40", "NULL", "NULL", "0"},
        {"balance", "3", "DECIMAL", "10", "12", "2", "10", "1"},
        {"joined", "9", "DATE", "10", "6", "NULL", "NULL", "1"},
        {"notes", "-1", "TEXT", "65535", "65535", "NULL", "NULL", "1"},
    };
    // The sizes follow ODBC: DECIMAL(10,2) has length 12, ten digits with a sign and a point, and
    // a DATE has precision 10, as in 2024-01-31, but length 6. The id is not nullable although its
    // declaration does not say so.
    ASSERT_EQ(r.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Drops the three leading name columns and the remarks at the end, which leaves eight of
        // the twelve.
        EXPECT_EQ(Strings(r.rows[i].begin() + 3, r.rows[i].end() - 1), expected[i]) << i;
        EXPECT_EQ(r.rows[i][2], "customer");
    }
    // Both arguments are patterns; the column order is the table's.
    EXPECT_EQ(Columns("order%", "l%").Column("COLUMN_NAME"), (Strings{"line"}));
    EXPECT_EQ(Columns("%", "order\\_no").Column("TABLE_NAME"), (Strings{"order_line"}));
    EXPECT_EQ(Columns("rich", "").Column("COLUMN_NAME"), (Strings{"name"}));
    EXPECT_EQ(Columns("it's\" ; DROP TABLE customer; --", "").Column("COLUMN_NAME"), (Strings{"x"}));
    EXPECT_TRUE(Columns("customer'; --", "").rows.empty());
    // A view whose table is gone cannot be described; the others still are.
    Exec("CREATE TABLE doomed (d)");
    // Made while its table exists and broken by the DROP that follows; the request for all columns
    // has to pass over it without failing.
    Exec("CREATE VIEW orphan AS SELECT d FROM doomed");
    Exec("DROP TABLE doomed");
    ResultRows every = Columns("", "");
    ASSERT_EQ(every.returnCode, 0) << client_.Error(id_).text;
    // 13 of the tables and views made here, 5 of sqlite_schema.
    EXPECT_EQ(every.rows.size(), 18u);
    EXPECT_TRUE(Columns("orphan", "").rows.empty());
}

// As result descriptions describe them: SQLite keeps every floating value
// as a double.
TEST_F(Catalog, ColumnsDescribeTheFloatingTypesAsDoubles) {
    // The key is declared NOT NULL because SQLite would otherwise allow NULL in a REAL key, and
    // NULLABLE would be 1. The CHAR column shows that a neighbour keeps its own type.
    Exec("CREATE TABLE measures (r REAL PRIMARY KEY NOT NULL, f FLOAT, d DOUBLE PRECISION, c CHAR(20))");
    ResultRows r = Columns("measures", "");
    ASSERT_EQ(r.returnCode, 0);
    std::vector<Strings> expected = {
        {"r", "8", "REAL", "15", "8", "NULL", "10", "0"},
        {"f", "8", "FLOAT", "15", "8", "NULL", "10", "1"},
        {"d", "8", "DOUBLE PRECISION", "15", "8", "NULL", "10", "1"},
        {"c", "1", "CHAR", "20", "20", "NULL", "NULL", "1"},
    };
    ASSERT_EQ(r.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Strings(r.rows[i].begin() + 3, r.rows[i].end() - 1), expected[i]) << i;
    // The key's column in the special columns alike.
    ResultRows key = SpecialColumns(1, "measures", 0, 1);
    ASSERT_EQ(key.rows.size(), 1u);
    EXPECT_EQ(key.Column("DATA_TYPE"), Strings{"8"});
}

TEST_F(Catalog, StatisticsListTheTableRowThenTheIndexes) {
    // The first row describes the table itself, with type 0 and no index or column. Unique indexes
    // come before the others, so customer_name precedes customer_joined against the alphabet, and
    // an index of two columns takes two rows, numbered 1 and 2. The primary key has no row, being
    // the row id.
    ResultRows all = Statistics("customer", 1, 1);
    ASSERT_EQ(all.returnCode, 0) << client_.Error(id_).text;
    // NON_UNIQUE, INDEX_NAME, TYPE, SEQ_IN_INDEX, COLUMN_NAME, COLLATION
    auto key = [](const Strings& row) { return Strings{row[3], row[5], row[6], row[7], row[8], row[9]}; };
    std::vector<Strings> expected = {
        {"NULL", "NULL", "0", "NULL", "NULL", "NULL"},
        {"0", "customer_name", "3", "1", "name", "D"},
        {"1", "customer_joined", "3", "1", "joined", "A"},
        {"1", "customer_joined", "3", "2", "balance", "A"},
    };
    ASSERT_EQ(all.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(key(all.rows[i]), expected[i]) << i;

    // Asking for unique indexes drops customer_joined but keeps the row of the table, hence two
    // rows.
    ResultRows unique = Statistics("customer", 0);
    ASSERT_EQ(unique.rows.size(), 2u);
    EXPECT_EQ(unique.rows[1][5], "customer_name");
    // The composite primary key of order_line has the engine's own index.
    ResultRows keyed = Statistics("order_line", 0);
    // The NULL belongs to the table's row; the key's columns follow in the order of the key.
    EXPECT_EQ(keyed.Column("COLUMN_NAME"), (Strings{"NULL", "order_no", "line"}));
    // The name is not a pattern.
    EXPECT_TRUE(Statistics("customer%", 1).rows.empty());
    // As the name is no pattern, the backslash is no escape either but part of the name, and no
    // table is called that.
    EXPECT_TRUE(Statistics("order\\_line", 1).rows.empty());
}

TEST_F(Catalog, SpecialColumnsNameTheKeyOrTheRowId) {
    struct Case {
        int type;
        std::string table;
        int scope, nullable;
        std::vector<Strings> rows;  // SCOPE, COLUMN_NAME, DATA_TYPE, PSEUDO_COLUMN
    };
    // The key of a table holds for the session, scope 2, while the ROWID that stands in for a
    // missing key holds for the transaction, scope 1, and is marked as a pseudo column. So loose
    // gives three answers: its key if NULLs are allowed, else the ROWID, and nothing once scope 2
    // is asked for as well, which the ROWID cannot meet.
    for (const Case& c : std::vector<Case>{
             {1, "customer", 0, 1, {{"2", "id", "4", "1"}}},
             {1, "order_line", 2, 0, {{"2", "order_no", "4", "1"}, {"2", "line", "4", "1"}}},
             {1, "orderXline", 0, 1, {{"1", "ROWID", "-5", "2"}}},
             // A key column that may hold NULL does not identify a row.
             {1, "loose", 0, 0, {{"1", "ROWID", "-5", "2"}}},
             {1, "loose", 0, 1, {{"2", "code", "12", "1"}}},
             {1, "loose", 2, 0, {}},
             {1, "rich", 0, 1, {}},
             {2, "customer", 0, 1, {}},
             {1, "no_such_table", 0, 1, {}},
         }) {
        ResultRows r = SpecialColumns(c.type, c.table, c.scope, c.nullable);
        // A table that does not exist, a view, and the request for type 2 are all valid questions
        // with an empty answer, not errors.
        ASSERT_EQ(r.returnCode, 0) << c.table << ": " << client_.Error(id_).text;
        std::vector<Strings> got;
        // Keeps the columns that differ from case to case, with PSEUDO_COLUMN at index 7.
        for (const Strings& row : r.rows)
            got.push_back({row[0], row[1], row[2], row[7]});
        EXPECT_EQ(got, c.rows) << c.table << " type " << c.type << " scope " << c.scope;
    }
}

TEST_F(Catalog, PrivilegesGoToTheSessionsUser) {
    // The privileges come in alphabetical order, one row each, all granted to the user of the
    // session.
    ResultRows table = Privileges("customer");
    EXPECT_EQ(table.Column("PRIVILEGE"), (Strings{"DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"}));
    EXPECT_EQ(table.Column("GRANTEE")[0], "tester");
    EXPECT_EQ(table.Column("IS_GRANTABLE")[0], "NO");
    // A view can be read but not changed, so SELECT is its one privilege.
    EXPECT_EQ(Privileges("rich").Column("PRIVILEGE"), (Strings{"SELECT"}));
    // The table name is a pattern in this request, unlike in the statistics and special columns.
    EXPECT_EQ(Privileges("ric_").Column("TABLE_NAME"), (Strings{"rich"}));
}

TEST_F(Catalog, OutOfRangeArgumentsAreRefused) {
    struct Case {
        // A function and not a result: each request must be sent just before its record is read,
        // because they share one statement. Run up front, as in the test of the standard columns,
        // they would leave no way to tell the records apart.
        std::function<ResultRows()> request;
        const char* sqlstate;
    };
    // In each case a single argument is out of range and the others are valid, so the state names
    // the argument that was refused.
    for (const Case& c : std::vector<Case>{
             {[&] { return Statistics("customer", 2); }, "S1100"},
             {[&] { return Statistics("customer", 0, 5); }, "S1101"},
             {[&] { return SpecialColumns(3, "customer", 0, 1); }, "S1097"},
             {[&] { return SpecialColumns(1, "customer", 3, 1); }, "S1098"},
             {[&] { return SpecialColumns(1, "customer", 0, 2); }, "S1099"},
         }) {
        EXPECT_EQ(c.request().returnCode, -1) << c.sqlstate;
        EXPECT_EQ(client_.Error(id_).sqlstate, c.sqlstate);
    }
}

TEST_F(Catalog, ACatalogResultReplacesTheOpenResultSet) {
    // Leaves a result of two columns open on the statement without reading or freeing it; the
    // catalog request must close it and describe five columns of its own.
    ASSERT_EQ(client_.ExecDirect(id_, "SELECT id, name FROM customer"), 0);
    ResultRows r = Tables("rich");
    EXPECT_EQ(r.names.size(), 5u);
    ASSERT_EQ(r.rows.size(), 1u);
    // And the statement runs SQL again afterwards.
    ASSERT_EQ(client_.ExecDirect(id_, "SELECT 1"), 0);
}

TEST_F(Catalog, TheTypeCatalogueListsEveryTypeInOrder) {
    ResultRows all = TypeInfo(0);
    ASSERT_EQ(all.returnCode, 0);
    // The codes rise from -7 to 12. The three entries of 8 are DOUBLE, FLOAT and REAL.
    Strings codes = all.Column("DATA_TYPE");
    // SQLite keeps every floating type as a double.
    EXPECT_EQ(codes, (Strings{"-7", "-6", "-5", "-4", "-3", "-2", "-1", "1", "2", "3", "4", "5", "8", "8", "8", "9",
                              "10", "11", "12"}));
    // Every name is one the server's own descriptions read back.
    Exec("CREATE TABLE every_type (" + [&] {
        // Declares one column per catalogue row, named by its index. Column 5 of the row,
        // CREATE_PARAMS, decides what follows the type name: nothing, "(10,2)" for precision and
        // scale, or "(8)" for a single length. TIMESTAMP, the row at index 17 without parameters,
        // becomes ", c17 TIMESTAMP".
        std::string columns;
        for (size_t i = 0; i < all.rows.size(); ++i)
            columns += (i ? ", c" : "c") + std::to_string(i) + " " + all.rows[i][0] +
                       (all.rows[i][5] == "NULL"              ? ""
                        : all.rows[i][5] == "precision,scale" ? "(10,2)"
                                                              : "(8)");
        return columns;
    }() + ")");
    ResultRows described = Columns("every_type", "");
    // The columns were declared in catalogue order, so equal lists mean that each name leads back
    // to the code it was listed under.
    EXPECT_EQ(described.Column("DATA_TYPE"), codes);
}

TEST_F(Catalog, TheTypeCatalogueAnswersOneTypeAndTheOdbc3Codes) {
    struct Case {
        int asked;
        Strings names;
        const char* dataType;
    };
    // The ODBC 3 codes 91 to 93 find the older date and time types, and the codes for wide
    // characters, -8 to -10, find the plain ones. The row keeps the ODBC 2 code, so asking for 91
    // answers with 9.
    for (const Case& c : std::vector<Case>{
             {4, {"INTEGER"}, "4"},
             {12, {"VARCHAR"}, "12"},
             {91, {"DATE"}, "9"},
             {92, {"TIME"}, "10"},
             {93, {"TIMESTAMP"}, "11"},
             {-8, {"CHAR"}, "1"},
             {-9, {"VARCHAR"}, "12"},
             {-10, {"TEXT"}, "-1"},
             {8, {"DOUBLE", "FLOAT", "REAL"}, "8"},
         }) {
        ResultRows r = TypeInfo(c.asked);
        ASSERT_EQ(r.returnCode, 0) << c.asked;
        EXPECT_EQ(r.Column("TYPE_NAME"), c.names) << c.asked;
        // Repeats the expected code once per name, as a question for 8 finds three rows.
        EXPECT_EQ(r.Column("DATA_TYPE"), Strings(c.names.size(), c.dataType)) << c.asked;
        if (c.asked == 8) {
            EXPECT_EQ(r.Column("PRECISION"), Strings(3, "15"));
        }
    }
    // No type of SQLite keeps a single-precision or an ODBC FLOAT value.
    for (int asked : {6, 7}) {
        // 6 and 7 are valid codes, so the answer is an empty result with return code 0; codes that
        // mean no type are refused in the last loop.
        ResultRows r = TypeInfo(asked);
        EXPECT_EQ(r.returnCode, 0) << asked;
        EXPECT_TRUE(r.rows.empty()) << asked;
    }
    // Precision 29 is the length of a timestamp as text: 19 characters down to the seconds, a
    // point, and nine digits of fraction. The two scales of 9 at the end say the same.
    ResultRows timestamp = TypeInfo(11);
    ASSERT_EQ(timestamp.rows.size(), 1u);
    // SQLite keeps every digit vordad writes: nanoseconds.
    EXPECT_EQ(timestamp.rows[0], (Strings{"TIMESTAMP", "11", "29", "'", "'", "NULL", "1", "0", "3", "NULL", "0", "NULL",
                                          "NULL", "9", "9"}));
    // These lie just beyond the known codes on both sides, and one far off, so a check of the
    // range that is wrong by one would show.
    for (int unknown : {13, -11, 100}) {
        EXPECT_EQ(TypeInfo(unknown).returnCode, -1) << unknown;
        EXPECT_EQ(client_.Error(id_).sqlstate, "S1004");
    }
}

}  // namespace
}  // namespace vtest
