// Parameters against the scripted peer: the exact execute frames of values
// the application hands over in ways that once went wrong.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "guarded_page.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

class Parameters : public ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        stmt = Allocate(3);
    }
    std::vector<DiagRecord> StatementRecords() { return Records(env, dbc, stmt); }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// A 4-byte INTEGER bound with SQL_C_DEFAULT and no length, or SQL_NTS, is
// sent as its 4 bytes: nothing reads past it, though it ends where readable
// memory ends.
TEST_F(Parameters, DefaultIntegerAtTheEndOfAGuardedPage) {
    GuardedPage page;
    ASSERT_TRUE(page.Ready());
    const SQLINTEGER value = 0x11223344;
    void* at = page.PlaceAtEnd(&value, sizeof value);
    SQLLEN nts = SQL_NTS;
    for (SQLLEN* length : {static_cast<SQLLEN*>(nullptr), &nts}) {
        SCOPED_TRACE(length ? "SQL_NTS" : "no length pointer");
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_INTEGER, 10, 0, at, 0, length),
                  SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        // execute (11), statement 3, one parameter: number 1, INTEGER (4),
        // not NULL, 4 bytes.
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("13 00 00 00 0B 00 03 00 00 00 01 00"
                                                          "01 00 04 00 00 04 00 00 00 44 33 22 11")));
    }
}

}  // namespace
