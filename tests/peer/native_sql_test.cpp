// SQLNativeSql against a scripted peer: with a server that named
// native-sql, the text goes in request 51 and the reply's text comes back,
// cut with 01004; with a server that offers nothing, or Extensions=No, it
// fails as it always has, sending nothing, and SQLGetFunctions says so.
#include <gtest/gtest.h>

#include <sqlext.h>
#include <sqlucode.h>

#include <string>
#include <vector>

#include "driver_fixture.h"

using namespace vpeer;

namespace {

const char kOffering[] = "vordad 1.0\nvordo-extensions: block-fetch/1 native-sql/1";

// The reply of request 51: return code 0, then the text in its u32 form.
std::string NativeReply(const std::string& text) { return Reply(0, U32(static_cast<uint32_t>(text.size())) + text); }

class NativeSql : public DriverTest {
protected:
    void Connect(const std::string& version, const std::string& keys = "") {
        peer.Then(Send(ConnectReply(version)));
        ASSERT_EQ(ConnectToPeer(peer, "scott", "tiger", keys), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    }
    SQLRETURN Call(const char* in, char* out, SQLINTEGER size, SQLINTEGER* length) {
        return SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)), SQL_NTS,
                            reinterpret_cast<SQLCHAR*>(out), size, length);
    }
    SQLUSMALLINT Provided() {
        SQLUSMALLINT exists = 99;
        EXPECT_EQ(SQLGetFunctions(dbc, SQL_API_SQLNATIVESQL, &exists), SQL_SUCCESS);
        return exists;
    }
    ScriptedPeer peer;
};

TEST_F(NativeSql, TheTextGoesInRequest51AndTheAnswerComesBack) {
    Connect(kOffering);
    EXPECT_EQ(Provided(), SQL_TRUE);
    size_t before = peer.Frames().size();
    peer.Then(Send(NativeReply("SELECT pi()")));
    char out[64] = {};
    SQLINTEGER length = -1;
    ASSERT_EQ(Call("SELECT {fn PI()}", out, sizeof out, &length), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    EXPECT_STREQ(out, "SELECT pi()");
    EXPECT_EQ(length, 11);
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), before + 1);
    EXPECT_EQ(ToHex(frames.back().bytes),
              ToHex(FromHex("14 00 00 00 33 00 10 00 00 00 53 45 4C 45 43 54 20 7B 66 6E 20 50 49 28 29 7D")));

    // Cut to the buffer: the whole length and 01004.
    peer.Then(Send(NativeReply("SELECT pi()")));
    char small[5] = {};
    length = -1;
    EXPECT_EQ(Call("SELECT {fn PI()}", small, sizeof small, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(small, "SELE");
    EXPECT_EQ(length, 11);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "01004");

    // No buffer: the length alone.
    peer.Then(Send(NativeReply("SELECT pi()")));
    length = -1;
    EXPECT_EQ(Call("SELECT {fn PI()}", nullptr, 0, &length), SQL_SUCCESS);
    EXPECT_EQ(length, 11);
}

// The wide form: the answer in UTF-16 with lengths in characters, one
// longer than the first narrow room asked for again whole, without the cut
// first answer's record.
TEST_F(NativeSql, TheWideFormAnswersInUtf16) {
    Connect(kOffering);
    std::u16string in = u"SELECT {fn UCASE('\u00e9')}";
    peer.Then(Send(NativeReply("SELECT upper('\xc3\xa9')")));
    SQLWCHAR out[32] = {};
    SQLINTEGER length = -1;
    ASSERT_EQ(SQLNativeSqlW(dbc, reinterpret_cast<SQLWCHAR*>(in.data()), SQL_NTS, out, 32, &length), SQL_SUCCESS)
        << Describe(Records(env, dbc, nullptr));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"SELECT upper('\u00e9')");
    EXPECT_EQ(length, 17);

    std::string longer = "SELECT '" + std::string(5000, 'x') + "'";
    peer.Then(Send(NativeReply(longer)));
    peer.Then(Send(NativeReply(longer)));
    std::vector<SQLWCHAR> big(6000);
    length = -1;
    ASSERT_EQ(SQLNativeSqlW(dbc, reinterpret_cast<SQLWCHAR*>(in.data()), SQL_NTS, big.data(), 6000, &length),
              SQL_SUCCESS);
    EXPECT_EQ(length, SQLINTEGER(longer.size()));
    EXPECT_EQ(big[longer.size() - 1], SQLWCHAR('\''));
    EXPECT_TRUE(Records(env, dbc, nullptr).empty());

    // Cut at a whole character, with 01004.
    peer.Then(Send(NativeReply("SELECT upper('\xc3\xa9')")));
    length = -1;
    EXPECT_EQ(SQLNativeSqlW(dbc, reinterpret_cast<SQLWCHAR*>(in.data()), SQL_NTS, out, 5, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"SELE");
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "01004");
}

TEST_F(NativeSql, TheServersRecordOfAMalformedClause) {
    Connect(kOffering);
    peer.Then(Send(Reply(-1, U32(0))));
    peer.Then(Send(ErrorReply("37000", 0, "unknown scalar function NOPE in the escape clause {fn NOPE}")));
    char out[64] = {};
    SQLINTEGER length = -1;
    EXPECT_EQ(Call("SELECT {fn NOPE()}", out, sizeof out, &length), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "37000");
    EXPECT_NE(records[0].message.find("unknown scalar function NOPE"), std::string::npos);
    EXPECT_EQ(peer.Frames().back().code, 9) << "the error request of the connection";
}

// As specified without the extension: not supported, nothing sent.
TEST_F(NativeSql, WithoutTheExtensionItIsNotSupportedAsBefore) {
    const struct {
        const char* version;
        const char* keys;
    } cases[] = {{"vordad 1.0", ""}, {"Vorda 3.1", ""}, {kOffering, "Extensions = No\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.keys);
        Connect(c.version, c.keys);
        EXPECT_EQ(Provided(), SQL_FALSE);
        size_t before = peer.Frames().size();
        char out[64] = "untouched";
        SQLINTEGER length = -7;
        EXPECT_EQ(Call("SELECT {fn PI()}", out, sizeof out, &length), SQL_ERROR);
        auto records = Records(env, dbc, nullptr);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, "S1C00");
        EXPECT_EQ(records[0].native, 3028);
        EXPECT_NE(records[0].message.find("SQLNativeSql not implemented"), std::string::npos) << records[0].message;
        EXPECT_STREQ(out, "untouched");
        EXPECT_EQ(length, -7);
        EXPECT_EQ(peer.Frames().size(), before);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    }
}

}  // namespace
