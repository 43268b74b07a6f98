// The frames of the catalogs, server-facts and describe-param extensions as
// docs/extensions.md shows them, and the fact list's own form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_support.h"
#include "wire/messages.h"
#include "wire/server_facts.h"

using namespace vordo;
using vcodec::FromHex;
using vcodec::ToHex;

namespace {

// Returns a copy of the frame bytes, which stays valid when the same message is encoded again as a
// reply.
std::string RequestFrame(CQMessage& m) {
    int status = -1;
    EXPECT_TRUE(m.EncodeRequest(status));
    return std::string(reinterpret_cast<const char*>(m.Frame()), m.FrameSize());
}

std::string ReplyElements(CQMessage& m) {
    int status = -1;
    EXPECT_TRUE(m.EncodeReply(status));
    return std::string(reinterpret_cast<const char*>(m.Frame()), m.FrameSize());
}

// Numbers go out low byte first. The leading four-byte length counts differently in each
// direction: a request leaves out the two-byte code after it (06 for the six bytes after 3C 00),
// while a reply counts everything that follows (0C for twelve bytes).
TEST(ServerExtensionFrames, AsTheDocumentShowsThem) {
    PrimaryKeysRequest keys;
    keys.statementId()->value = 4;
    keys.tableName()->value.SetString("order_lines");
    EXPECT_EQ(ToHex(RequestFrame(keys)),
              ToHex(FromHex("15 00 00 00 36 00 04 00 00 00 00 00 00 00 0B 00 6F 72 64 65 72 5F 6C 69 6E 65 73")));

    ServerFactsRequest facts;
    EXPECT_EQ(ToHex(RequestFrame(facts)), ToHex(FromHex("00 00 00 00 3B 00")));
    uint8_t list[16];
    // PutFact returns the bytes it wrote, so the sum is both the offset for the next fact and the
    // final length: 5 for the number and 6 for the one-character text make the 0B in the reply.
    uint32_t n = PutFact(list, {46, FactType::Int16, 2, nullptr, 0});
    n += PutFact(list + n, {29, FactType::Text, 0, "\"", 1});
    ASSERT_TRUE(facts.serverFacts()->Set(reinterpret_cast<const char*>(list), n));
    EXPECT_EQ(ToHex(ReplyElements(facts)),
              ToHex(FromHex("11 00 00 00 00 00 0B 00 00 00 2E 00 01 02 00 1D 00 03 01 00 22")));

    DescribeParamRequest param;
    param.statementId()->value = 3;
    param.columnNumber()->value = 2;
    EXPECT_EQ(ToHex(RequestFrame(param)), ToHex(FromHex("06 00 00 00 3C 00 03 00 00 00 02 00")));
    param.sqlDataType()->value = 3;
    param.precision()->value = 12;
    param.scale()->value = 2;
    param.nullability()->value = 2;
    EXPECT_EQ(ToHex(ReplyElements(param)), ToHex(FromHex("0C 00 00 00 00 00 03 00 0C 00 00 00 02 00 02 00")));
}

TEST(ServerFacts, AListIsTakenWholeOrNotAtAll) {
    struct Case {
        const char* what;
        // A fact is a two-byte item, a type byte and a value; text carries its own two-byte
        // length. An unknown type gives no way to tell where its value ends, so the list is
        // refused.
        std::string bytes;
        bool taken;
    } cases[] = {
        {"empty", "", true},
        {"a number of each size and a text",
         std::string(FromHex("1E 00 01 1E 00 48 00 02 00 04 00 00 59 00 03 02 00 41 42")), true},
        {"a type no one knows", std::string(FromHex("2E 00 07 02 00")), false},
        {"cut in the item", std::string(FromHex("2E")), false},
        {"cut in a number", std::string(FromHex("48 00 02 00 04 00")), false},
        {"a text longer than the list", std::string(FromHex("59 00 03 05 00 41 42")), false},
    };
    for (const Case& c : cases) {
        ServerFactList list;
        EXPECT_EQ(list.Take(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.taken) << c.what;
        // Loaded holds even after a refused list, so it tells that a list was handed over, not
        // that its facts are usable.
        EXPECT_TRUE(list.Loaded()) << c.what;
        FactView fact;
        // Item 30 (1E 00) appears only in the second case; the empty list is accepted but has
        // nothing to find.
        EXPECT_EQ(list.Find(30, fact), c.taken && !c.bytes.empty()) << c.what;
    }
    // The last fact of an item stands.
    std::string twice = FromHex("2E 00 01 01 00 2E 00 01 02 00");
    ServerFactList list;
    ASSERT_TRUE(list.Take(twice.data(), static_cast<uint32_t>(twice.size())));
    FactView fact;
    ASSERT_TRUE(list.Find(46, fact));
    EXPECT_EQ(fact.number, 2u);
    // Clearing drops the facts and the loaded mark together, returning the list to the state
    // before any Take.
    list.Clear();
    EXPECT_FALSE(list.Loaded());
    EXPECT_FALSE(list.Find(46, fact));
}

}  // namespace
