/*
 * Checks what GetFunctions reports about the driver: one flag for a single function number, a
 * hundred flags for SQL_API_ALL_FUNCTIONS, and the list of results in the trace. Calls go through
 * the fixture's Call. Provided is the expected set, written out apart from the driver's own
 * answer; the flag table and the trace are both held against it, while the single cases carry
 * their own answers. A change in what the driver provides therefore has to be made in Provided
 * and, where the function is listed, in those cases too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sqlext.h>
#include <string>
#include <vector>

#include "core/api_frame.h"
#include "info/get_functions.h"
#include "info_fixture.h"

using namespace vordo;

namespace {

// Differs from both SQL_TRUE and SQL_FALSE, so a slot that was not written cannot pass for an
// answer.
constexpr SQLUSMALLINT kGuard = 0xBEEF;

// The functions the driver provides.
std::set<int> Provided() {
    // clang-format off
    return {
        // core
        SQL_API_SQLALLOCCONNECT, SQL_API_SQLALLOCENV, SQL_API_SQLALLOCSTMT, SQL_API_SQLBINDCOL, SQL_API_SQLCANCEL,
        SQL_API_SQLCOLATTRIBUTES, SQL_API_SQLCONNECT, SQL_API_SQLDESCRIBECOL, SQL_API_SQLDISCONNECT, SQL_API_SQLERROR,
        SQL_API_SQLEXECDIRECT, SQL_API_SQLEXECUTE, SQL_API_SQLFETCH, SQL_API_SQLFREECONNECT, SQL_API_SQLFREEENV,
        SQL_API_SQLFREESTMT, SQL_API_SQLGETCURSORNAME, SQL_API_SQLNUMRESULTCOLS, SQL_API_SQLPREPARE,
        SQL_API_SQLROWCOUNT, SQL_API_SQLSETCURSORNAME, SQL_API_SQLTRANSACT,
        // level 1
        SQL_API_SQLCOLUMNS, SQL_API_SQLDRIVERCONNECT, SQL_API_SQLGETCONNECTOPTION, SQL_API_SQLGETDATA,
        SQL_API_SQLGETFUNCTIONS, SQL_API_SQLGETINFO, SQL_API_SQLGETSTMTOPTION, SQL_API_SQLGETTYPEINFO,
        SQL_API_SQLPARAMDATA, SQL_API_SQLPUTDATA, SQL_API_SQLSETCONNECTOPTION, SQL_API_SQLSETSTMTOPTION,
        SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLSTATISTICS, SQL_API_SQLTABLES,
        // level 2
        SQL_API_SQLBROWSECONNECT, SQL_API_SQLDESCRIBEPARAM, SQL_API_SQLEXTENDEDFETCH, SQL_API_SQLMORERESULTS,
        SQL_API_SQLNUMPARAMS, SQL_API_SQLPARAMOPTIONS, SQL_API_SQLTABLEPRIVILEGES, SQL_API_SQLBINDPARAMETER,
    };
    // clang-format on
}

// Numbers of no ODBC 2 function: a gap between the core and the level 1
// functions, the last of the hundred flags, and the first past them.
constexpr SQLUSMALLINT kInTheGap = 39, kLastFlag = 99, kPastTheFlags = 100, kLastNumber = 65535;

// Must format a handle just as the entry text in Call does, with eight hex digits at least,
// because the trace test compares that line in full.
std::string HexText(const void* handle) {
    char text[32];
    snprintf(text, sizeof text, "%08lx", Hex(handle));
    return text;
}

class GetFunctionsTest : public vinfo::InfoTest {
protected:
    // Goes through ApiCall instead of calling GetFunctions directly, so that the entry line and
    // the return code are traced around the result.
    SQLRETURN Call(SQLUSMALLINT function, SQLUSMALLINT* exists) {
        SQLHDBC hdbc = conn;
        return ApiCall<Connection>(hdbc,
                                   Entry("SQLGetFunctions: hdbc=0x%08lx, fFunction=%u", Hex(hdbc), unsigned{function}),
                                   [&](Connection& c) { return GetFunctions(c, function, exists); });
    }
};

// An unknown number is not an error: the call succeeds and the flag is SQL_FALSE. That includes
// SQL_API_ODBC3_ALL_FUNCTIONS, which gets one flag here and not the bitmap of ODBC 3.
TEST_F(GetFunctionsTest, SingleFunctions) {
    struct Case {
        SQLUSMALLINT function;
        SQLUSMALLINT exists;
    } cases[] = {
        {SQL_API_SQLGETINFO, SQL_TRUE},
        {SQL_API_SQLEXTENDEDFETCH, SQL_TRUE},
        {SQL_API_SQLALLOCCONNECT, SQL_TRUE},
        {SQL_API_SQLSETCURSORNAME, SQL_TRUE},
        {SQL_API_SQLSETPARAM, SQL_FALSE},
        {SQL_API_SQLTRANSACT, SQL_TRUE},
        {SQL_API_SQLBROWSECONNECT, SQL_TRUE},
        {SQL_API_SQLCOLUMNPRIVILEGES, SQL_FALSE},
        {SQL_API_SQLDATASOURCES, SQL_FALSE},
        {SQL_API_SQLDESCRIBEPARAM, SQL_TRUE},
        {SQL_API_SQLMORERESULTS, SQL_TRUE},
        {SQL_API_SQLNATIVESQL, SQL_FALSE},
        {SQL_API_SQLNUMPARAMS, SQL_TRUE},
        {SQL_API_SQLPARAMOPTIONS, SQL_TRUE},
        {SQL_API_SQLSETPOS, SQL_FALSE},
        {SQL_API_SQLSETSCROLLOPTIONS, SQL_FALSE},
        {SQL_API_SQLTABLEPRIVILEGES, SQL_TRUE},
        {SQL_API_SQLDRIVERS, SQL_FALSE},
        {SQL_API_SQLBINDPARAMETER, SQL_TRUE},
        {SQL_API_SQLBULKOPERATIONS, SQL_FALSE},
        {kInTheGap, SQL_FALSE},
        {kLastFlag, SQL_FALSE},
        // Beyond the table: 0, and only the one flag is written.
        {kPastTheFlags, SQL_FALSE},
        {SQL_API_ODBC3_ALL_FUNCTIONS, SQL_FALSE},
        {SQL_API_SQLALLOCHANDLE, SQL_FALSE},
        {kLastNumber, SQL_FALSE},
    };
    for (const Case& c : cases) {
        // The second element stands guard: a single query may write one flag only.
        SQLUSMALLINT out[2] = {kGuard, kGuard};
        EXPECT_EQ(Call(c.function, out), SQL_SUCCESS) << c.function;
        EXPECT_EQ(out[0], c.exists) << c.function;
        EXPECT_EQ(out[1], kGuard) << c.function;
    }
}

// Flags 0 to 99 are filled and element 100 must keep its guard. Flag 0 is false, since that number
// is SQL_API_ALL_FUNCTIONS itself and no function.
TEST_F(GetFunctionsTest, AllFunctionsFillsExactlyOneHundredFlags) {
    SQLUSMALLINT out[101];
    for (SQLUSMALLINT& f : out)
        f = kGuard;
    EXPECT_EQ(Call(SQL_API_ALL_FUNCTIONS, out), SQL_SUCCESS);
    std::set<int> provided = Provided();
    for (int f = 0; f < 100; ++f)
        EXPECT_EQ(out[f], provided.count(f) ? SQL_TRUE : SQL_FALSE) << f;
    EXPECT_EQ(out[100], kGuard);
    // FunctionProvided must give the same answers as the filled table, so the two ways of asking
    // cannot drift apart.
    for (int f = 0; f < 100; ++f)
        EXPECT_EQ(FunctionProvided(static_cast<SQLUSMALLINT>(f)), out[f]) << f;
}

// A null output is accepted even when the whole table is asked for.
TEST_F(GetFunctionsTest, NoOutputIsStillSuccess) { EXPECT_EQ(Call(SQL_API_ALL_FUNCTIONS, nullptr), SQL_SUCCESS); }

// The trace lists all numbers from 1 to 71 even though only one function was asked about.
TEST_F(GetFunctionsTest, TraceListsFunctionsOneToSeventyOne) {
    SQLUSMALLINT out[100];
    std::string log = vinfo::TracedA2([&] { Call(SQL_API_SQLGETINFO, out); });
    // The text of each line after its "(pid) A2: " prefix.
    std::vector<std::string> lines;
    // Splits the log into lines and keeps those with an A2 prefix; the header and blank lines drop
    // out. A last line without a newline is taken to the end of the log, and the loop then stops.
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end - at);
        size_t prefix = line.find(") A2: ");
        // The 6 is the length of ") A2: ", so only the text after the prefix is kept.
        if (prefix != std::string::npos)
            lines.push_back(line.substr(prefix + 6));
        at = end == std::string::npos ? log.size() : end + 1;
    }
    auto results = std::find(lines.begin(), lines.end(), "SQLGetFunctions: Results");
    ASSERT_NE(results, lines.end()) << log;
    ASSERT_NE(results, lines.begin());
    EXPECT_EQ(*(results - 1),
              "SQLGetFunctions: hdbc=0x" + HexText(conn) + ", fFunction=" + std::to_string(SQL_API_SQLGETINFO));
    // The heading, 71 function lines and the return code make 73 lines. The heading is at index 0,
    // so results[f] is the line of function f and index 72 the return code. The count is asserted
    // first because the indexing below would otherwise run past the end.
    ASSERT_GE(lines.end() - results, 73) << log;
    std::set<int> provided = Provided();
    for (int f = 1; f <= 71; ++f)
        EXPECT_EQ(results[f], provided.count(f) ? "    TRUE" : "    FALSE") << "function " << f;
    EXPECT_EQ(results[72], "Return code: SQL_SUCCESS");
}

}  // namespace
