// The text arguments of every catalog function, through the narrow and the
// wide entry point alike: the value an application passes at each position
// of the function's parameters is traced under the name the signature table
// gives that position (statements/catalog.h) and reaches the request element
// the table names. An entry point that passed its arguments in another
// order, or a wide one that disagreed with its narrow one, fails here.
#include <gtest/gtest.h>

#include <sqlext.h>
#include <sqlucode.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/trace.h"
#include "driver_fixture.h"
#include "statements/catalog.h"
#include "support/files.h"
#include "wire/data_elements.h"
#include "wire/messages.h"

using namespace vpeer;
using vordo::CatalogCall;

namespace {

using N = SQLCHAR* const*;
using W = SQLWCHAR* const*;

// Each function with the argument of position i as v[i], in the order of
// its parameters; the numbers are any valid ones.
struct Function {
    // Key into the signature table: SignatureOf(call) gives the trace names and request elements
    // that v[i] is checked against.
    CatalogCall call;
    // Plain function pointers are enough, since the lambdas in the table capture nothing; both
    // entry points take the same positions, so one signature serves the pair.
    SQLRETURN (*narrow)(SQLHSTMT, N);
    SQLRETURN (*wide)(SQLHSTMT, W);
};

// Positions count the text arguments alone. Each text goes with SQL_NTS, so a non-null v[i] must
// end in a terminator.
const Function kFunctions[] = {
    {CatalogCall::Tables,
     [](SQLHSTMT s, N v) { return SQLTables(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS); },
     [](SQLHSTMT s, W v) { return SQLTablesW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS); }},
    {CatalogCall::Columns,
     [](SQLHSTMT s, N v) { return SQLColumns(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS); },
     [](SQLHSTMT s, W v) { return SQLColumnsW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS); }},
    {CatalogCall::Statistics,
     [](SQLHSTMT s, N v) {
         return SQLStatistics(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
     },
     [](SQLHSTMT s, W v) {
         return SQLStatisticsW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
     }},
    {CatalogCall::TablePrivileges,
     [](SQLHSTMT s, N v) { return SQLTablePrivileges(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS); },
     [](SQLHSTMT s, W v) { return SQLTablePrivilegesW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS); }},
    {CatalogCall::SpecialColumns,
     [](SQLHSTMT s, N v) {
         // SQL_BEST_ROWID comes before the texts, so v[0] is position 0 of the signature although
         // it is not the first argument after the handle.
         return SQLSpecialColumns(s, SQL_BEST_ROWID, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, SQL_SCOPE_SESSION,
                                  SQL_NULLABLE);
     },
     [](SQLHSTMT s, W v) {
         return SQLSpecialColumnsW(s, SQL_BEST_ROWID, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, SQL_SCOPE_SESSION,
                                   SQL_NULLABLE);
     }},
    {CatalogCall::ColumnPrivileges,
     [](SQLHSTMT s, N v) { return SQLColumnPrivileges(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS); },
     [](SQLHSTMT s, W v) {
         return SQLColumnPrivilegesW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS);
     }},
    {CatalogCall::PrimaryKeys,
     [](SQLHSTMT s, N v) { return SQLPrimaryKeys(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS); },
     [](SQLHSTMT s, W v) { return SQLPrimaryKeysW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS); }},
    {CatalogCall::ForeignKeys,
     [](SQLHSTMT s, N v) {
         // The primary key table's three names come first, then the foreign key table's. All six
         // have one type, so a swap of the halves would compile; the distinct values arg0 to arg5
         // are what reveals it.
         return SQLForeignKeys(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS, v[4], SQL_NTS, v[5],
                               SQL_NTS);
     },
     [](SQLHSTMT s, W v) {
         return SQLForeignKeysW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS, v[4], SQL_NTS, v[5],
                                SQL_NTS);
     }},
    {CatalogCall::Procedures,
     [](SQLHSTMT s, N v) { return SQLProcedures(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS); },
     [](SQLHSTMT s, W v) { return SQLProceduresW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS); }},
    {CatalogCall::ProcedureColumns,
     [](SQLHSTMT s, N v) { return SQLProcedureColumns(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS); },
     [](SQLHSTMT s, W v) {
         return SQLProcedureColumnsW(s, v[0], SQL_NTS, v[1], SQL_NTS, v[2], SQL_NTS, v[3], SQL_NTS);
     }},
};
// Compares the counts alone: a signature added without a row here stops the build, but that the
// rows name different functions has to be kept by hand.
static_assert(sizeof kFunctions / sizeof kFunctions[0] ==
                  sizeof vordo::kCatalogSignatures / sizeof vordo::kCatalogSignatures[0],
              "every catalog function");

// The value of position i: distinct at every position.
std::string ValueAt(size_t i) { return "arg" + std::to_string(i); }

// A description of one VARCHAR column.
std::string OneColumn() {
    // Serves as the reply to whichever catalog function is called, as the tests look at the
    // request and the trace and never at the result's columns.
    return U16(1) + Text("C1") + U32(128) + U16(1) + Text("") + U32(0) + U16(0) + Text("") + U16(12) + U16(0);
}

// Starts each test with a connected handle, an allocated statement and the trace going to a file
// of its own. Log gives what was traced and Sent what reached the peer, so one call can be checked
// from both sides.
class CatalogArguments : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // The catalogs extension: every catalog function sends its request.
        peer.Then(Send(ConnectReply("vordad 1.0\nvordo-extensions: catalogs/1")));
        // A failed assertion here ends SetUp and keeps the test body from running, so the tests
        // can count on a valid stmt.
        ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        peer.Then(Send(Reply(0, U32(3))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
        logPath = dir.File("trace.log");
        // Tracing starts after the connect and the allocation, which keeps both out of the log.
        vordo::TraceSetMode("A2", fopen(logPath.c_str(), "a"));
    }
    void TearDown() override {
        // The trace is turned off before the base class tears down and before dir, a member, is
        // destroyed with the log's directory.
        vordo::TraceSetMode("", nullptr);
        DriverTest::TearDown();
    }
    // A file that does not exist yet reads as empty, so a caller may take the log's size before
    // anything was traced.
    std::string Log() const { return vtest::FileExists(logPath) ? vtest::ReadFile(logPath) : std::string(); }

    // The text element of the last request that the signature names for
    // position i.
    std::string Sent(const vordo::CatalogSignature& signature, size_t i) {
        // Looks at the newest frame, so it has to be called before SQLFreeStmt sends the close
        // request, which would then be the last one.
        Frame frame = peer.Frames().back();
        std::unique_ptr<vordo::CQMessage> request(vordo::CreateMessage(frame.code));
        std::string elements = frame.Elements();
        int status = 0;
        // A failure comes back as text in parentheses, which can never equal an "argN" value: the
        // caller's comparison fails and prints the reason.
        if (!request || !request->DecodeRequest(reinterpret_cast<const uint8_t*>(elements.data()),
                                                static_cast<uint32_t>(elements.size()), status))
            return "(no request " + std::to_string(frame.code) + ")";
        // The cast is unchecked: the element a signature names for a text must be a StringElement.
        auto* e = static_cast<vordo::StringElement*>(request->Find(signature.texts[i].element));
        return e ? std::string(e->value.Text(), e->value.Length()) : "(no element)";
    }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    vtest::TempDir dir;
    std::string logPath;
};

// Runs all functions on one statement, narrow before wide, closing the result after each call so
// that the next one can start.
TEST_F(CatalogArguments, EachPositionIsTracedByItsNameAndSentInItsElement) {
    std::string narrowValues[vordo::kMaxCatalogTexts];
    std::u16string wideValues[vordo::kMaxCatalogTexts];
    SQLCHAR* narrow[vordo::kMaxCatalogTexts];
    SQLWCHAR* wide[vordo::kMaxCatalogTexts];
    for (size_t i = 0; i < vordo::kMaxCatalogTexts; ++i) {
        narrowValues[i] = ValueAt(i);
        // Widening char by char is right because the values are ASCII: "arg0" becomes u"arg0".
        wideValues[i] = std::u16string(narrowValues[i].begin(), narrowValues[i].end());
        // The pointers refer into the string arrays, which must stay unchanged while the calls
        // run; data() supplies the terminator SQL_NTS relies on.
        narrow[i] = reinterpret_cast<SQLCHAR*>(narrowValues[i].data());
        wide[i] = reinterpret_cast<SQLWCHAR*>(wideValues[i].data());
    }
    for (const Function& f : kFunctions) {
        const vordo::CatalogSignature& signature = vordo::SignatureOf(f.call);
        for (bool isWide : {false, true}) {
            std::string function = std::string(signature.function) + (isWide ? "W" : "");
            SCOPED_TRACE(function);
            // The log grows over the whole test and the same values recur in each call, so only
            // the part written after this point may be searched.
            size_t logged = Log().size();
            peer.Then(Send(Reply(0, OneColumn())));
            ASSERT_EQ(isWide ? f.wide(stmt, wide) : f.narrow(stmt, narrow), SQL_SUCCESS)
                << Describe(Records(env, dbc, stmt));
            std::string log = Log().substr(logged);
            // If the heading is missing, at is npos and the searches below fail too, instead of
            // matching some other line.
            size_t at = log.find(function + ": hstmt=");
            EXPECT_NE(at, std::string::npos) << log;
            for (size_t i = 0; i < signature.TextCount(); ++i) {
                // The leading space and the brackets make the match exact: the name cannot be the
                // tail of a longer one, nor arg1 the start of a longer value.
                std::string line = std::string(" ") + signature.texts[i].name + "=[" + ValueAt(i) + "]";
                size_t next = log.find(line, at);
                EXPECT_NE(next, std::string::npos) << line << " after the one before it in\n" << log;
                // The next search starts from this match, which is what demands the order of the
                // signature and not mere presence.
                at = next;
                EXPECT_EQ(Sent(signature, i), ValueAt(i)) << signature.texts[i].name;
            }
            // The close sends a request of its own and needs its own reply; without the close, the
            // open result would stand in the way of the next catalog call.
            peer.Then(Send(Reply(0)));
            ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
        }
    }
}

// A null argument against an empty one, at every position of every
// function, narrow and wide: without catalog-nulls the two frames are the
// same bytes, as ever; with it, the empty one's frame ends in a mark of no
// bit and the null one's in the bit of its position.
class CatalogNulls : public DriverTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // Both versions offer catalogs/1, so a request goes out either way and the mark is the one
        // difference between the two runs.
        peer.Then(Send(ConnectReply(GetParam() ? "vordad 1.0\nvordo-extensions: catalogs/1 catalog-nulls/1"
                                               : "vordad 1.0\nvordo-extensions: catalogs/1")));
        ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        peer.Then(Send(Reply(0, U32(3))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }

    // The elements of the request the call sends.
    template <typename Call>
    std::string Elements(Call call) {
        peer.Then(Send(Reply(0, OneColumn())));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(call(), SQL_SUCCESS) << Describe(Records(env, dbc, stmt));
        // Taken before the close below, whose frame would otherwise be the last.
        std::string elements = peer.Frames().back().Elements();
        peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
        return elements;
    }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_P(CatalogNulls, ANullArgumentIsMarkedOnlyWhereTheServerOffersTheMark) {
    bool marks = GetParam();
    std::string narrowValues[vordo::kMaxCatalogTexts];
    std::u16string wideValues[vordo::kMaxCatalogTexts];
    for (size_t i = 0; i < vordo::kMaxCatalogTexts; ++i) {
        narrowValues[i] = ValueAt(i);
        wideValues[i] = std::u16string(narrowValues[i].begin(), narrowValues[i].end());
    }
    // data() of an empty string is a valid pointer to a terminator, so with SQL_NTS it passes an
    // empty argument, not a null one.
    std::string emptyNarrow;
    std::u16string emptyWide;
    for (const Function& f : kFunctions) {
        const vordo::CatalogSignature& signature = vordo::SignatureOf(f.call);
        for (bool isWide : {false, true}) {
            for (size_t at = 0; at < signature.TextCount(); ++at) {
                SCOPED_TRACE(std::string(signature.function) + (isWide ? "W" : "") + " argument " +
                             signature.texts[at].name);
                // Fills both arrays anew for each call, so the two requests differ in the argument
                // at position at and in nothing else.
                auto call = [&](bool null) {
                    SQLCHAR* narrow[vordo::kMaxCatalogTexts];
                    SQLWCHAR* wide[vordo::kMaxCatalogTexts];
                    for (size_t i = 0; i < vordo::kMaxCatalogTexts; ++i) {
                        narrow[i] = reinterpret_cast<SQLCHAR*>(i == at ? emptyNarrow.data() : narrowValues[i].data());
                        wide[i] = reinterpret_cast<SQLWCHAR*>(i == at ? emptyWide.data() : wideValues[i].data());
                    }
                    // Both arrays get the null, though f reads just the one that isWide selects.
                    if (null)
                        narrow[at] = nullptr, wide[at] = nullptr;
                    return Elements([&] { return isWide ? f.wide(stmt, wide) : f.narrow(stmt, narrow); });
                };
                std::string empty = call(false);
                std::string null = call(true);
                if (!marks) {
                    EXPECT_EQ(null, empty);
                    continue;
                }
                // Guards the subtraction below: with fewer than two bytes, size() - 2 would wrap
                // around.
                ASSERT_GE(empty.size(), 2u);
                EXPECT_EQ(empty.substr(empty.size() - 2), U16(0));
                std::string base = empty.substr(0, empty.size() - 2);
                // Position 0 gives 1, position 2 gives 4 and the last of SQLForeignKeys, position
                // 5, gives 32. Comparing with base also shows that the null text itself is still
                // sent as an empty one.
                EXPECT_EQ(null, base + U16(static_cast<uint16_t>(1u << at)));
            }
        }
    }
}

// Bool() yields false and true; the lambda gives the two runs readable names, which must be
// distinct and free of spaces.
INSTANTIATE_TEST_SUITE_P(Offer, CatalogNulls, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("WithCatalogNulls") : std::string("WithoutIt");
});

TEST_F(CatalogArguments, WithoutTheOfferTheTablesFrameIsTheBaseOneExactly) {
    // SQLTables(NULL, "public", NULL, "TABLE"): today's bytes.
    peer.Then(Send(Reply(0, OneColumn())));
    // The nulls are passed with length 0 here, while the tests above pass them with SQL_NTS.
    ASSERT_EQ(SQLTables(stmt, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("public")), SQL_NTS, nullptr, 0,
                        reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS),
              SQL_SUCCESS);
    // The leading 3 is the statement number from the allocation reply in SetUp. Both nulls appear
    // as empty texts, and since the whole string is compared, a mark after "TABLE" would fail the
    // test.
    EXPECT_EQ(peer.Frames().back().Elements(), U32(3) + Text("") + Text("public") + Text("") + Text("TABLE"));
}

}  // namespace
