// Arrays of parameter sets (SQLParamOptions) through the unixODBC driver
// manager against a real vordad: every set reaches the table, and a failing
// set stops the batch and is named, the sets before it committed on their
// own. The same with batch requests and, with Extensions=No, one request
// per set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/files.h"
#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

bool ExtensionsOff() {
    const char* e = getenv("VORDO_TEST_EXTENSIONS");
    return e && strcasecmp(e, "no") == 0;
}

class ParameterArrays : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
        Exec("CREATE TABLE batch_items (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
        ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO batch_items VALUES (?, ?)"), SQL_NTS), SQL_SUCCESS)
            << vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, ids, 0, nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, names, sizeof names[0],
                                   nameLengths),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLParamOptions(stmt, 3, &processed), SQL_SUCCESS) << vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
    }
    void TearDown() override {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLINTEGER ids[3] = {1, 2, 3};
    char names[3][21] = {"one", "two", "three"};
    SQLLEN nameLengths[3] = {SQL_NTS, SQL_NULL_DATA, 3};
    SQLULEN processed = 0;
};

TEST_F(ParameterArrays, EverySetIsInserted) {
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(processed, 3u);
    SQLLEN rows = -1;
    EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 1) << "the count of the last set";
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM batch_items"), 3);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM batch_items WHERE id = 1 AND name = 'one'"), 1);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM batch_items WHERE id = 2 AND name IS NULL"), 1);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM batch_items WHERE id = 3 AND name = 'thr'"), 1);
    // With vordad's extensions the three sets went in one batch request.
    std::string trace = vtest::ReadFile(vtest::OdbcConfig::Get().TracePath());
    EXPECT_EQ(trace.find("parameterSets.PutElement() sets=3") != std::string::npos, !ExtensionsOff());
}

TEST_F(ParameterArrays, AFailingSetStopsTheBatch) {
    Exec("INSERT INTO batch_items VALUES (2, 'taken')");
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(processed, 2u) << "the second set failed";
    EXPECT_NE(vtest::Diagnostic(SQL_HANDLE_STMT, stmt), "");
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM batch_items"), 2) << "the first set and the row before; not the third";
}

}  // namespace
