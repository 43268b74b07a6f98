/*
 * Checks whole messages: request frames and replies byte by byte, the table of message classes,
 * and how decoding treats truncated or lying data. A message is filled through its element
 * accessors, encoded into a frame it owns, and read back by a second message of the same class
 * that plays the other side. Failed and counted allocations show what a message does without
 * memory and how long it keeps its frame buffer. The last tests cover block fetch and the
 * extension list that travels in the server's version text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec_support.h"
#include "wire/extensions.h"
#include "wire/messages.h"

using namespace vordo;
using vcodec::FromHex;
using vcodec::ToHex;

namespace {

// Encodes and copies the frame out. The copy matters because the message owns the bytes behind
// Frame() and uses its buffer again for the next encode.
std::string RequestFrame(CQMessage& m) {
    int status = -1;
    EXPECT_TRUE(m.EncodeRequest(status));
    return std::string(reinterpret_cast<const char*>(m.Frame()), m.FrameSize());
}

// Decodes the element bytes of a reply from an exact-size heap copy.
bool DecodeReply(CQMessage& m, const std::string& elements, int& status) {
    // With a copy of just this size, a read past the last element byte leaves the allocation,
    // where a memory checker can notice it. The elements come without the reply's length prefix.
    std::vector<uint8_t> copy(elements.begin(), elements.end());
    return m.DecodeReply(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(copy.size()), status);
}

struct FrameCase {
    const char* what;
    std::function<std::unique_ptr<CQMessage>()> make;
    const char* frame;
};

class RequestFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(RequestFrames, AreSizedExactlyAndByteExact) {
    std::unique_ptr<CQMessage> m = GetParam().make();
    // Checked before encoding: a message whose construction failed has no frame to compare.
    ASSERT_FALSE(m->ConstructionFailed());
    EXPECT_EQ(ToHex(RequestFrame(*m)), ToHex(FromHex(GetParam().frame))) << GetParam().what;
    // FrameLength counts the elements alone, FrameSize the whole frame. For "free statement" that
    // is 6 + 6 = 12 bytes.
    EXPECT_EQ(m->FrameLength() + kRequestPrefixSize, m->FrameSize());
}

// T has to be named at the call, as it cannot be deduced from a lambda passed for a std::function.
// The message is built when the test calls the result, not when the table is set up.
template <class T>
std::function<std::unique_ptr<CQMessage>()> With(std::function<void(T&)> fill) {
    return [fill] {
        auto m = std::make_unique<T>();
        fill(*m);
        return std::unique_ptr<CQMessage>(std::move(m));
    };
}

// A request frame is a 4-byte length of the elements, a 2-byte message code, then the elements,
// all low byte first. In 06 00 00 00 0F 00 07 00 00 00 01 00 the length is 6, the code 15, the
// statement 7 and the option 1. Elements that a case does not set are still sent, as zero or as an
// empty string.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, RequestFrames,
    testing::Values(
        FrameCase{"allocate statement", With<AllocStmtRequest>([](AllocStmtRequest&) {}), "00 00 00 00 00 00"},
        FrameCase{"disconnect", With<DisconnectRequest>([](DisconnectRequest&) {}), "00 00 00 00 08 00"},
        FrameCase{"free statement 7, drop", With<FreeStmtRequest>([](FreeStmtRequest& m) {
                      m.statementId()->value = 7;
                      m.freeOption()->value = 1;
                  }),
                  "06 00 00 00 0F 00 07 00 00 00 01 00"},
        FrameCase{"prepare SELECT 1 on statement 3", With<PrepareRequest>([](PrepareRequest& m) {
                      // The length 0E is 14: 4 bytes of statement id, 2 of count and 8 of text.
                      m.statementId()->value = 3;
                      m.statement()->value.SetString("SELECT 1");
                  }),
                  "0E 00 00 00 17 00 03 00 00 00 08 00 53 45 4C 45 43 54 20 31"},
        FrameCase{"native text of {fn PI()}",
                  With<NativeSqlRequest>([](NativeSqlRequest& m) { m.longStatement()->Set("{fn PI()}", 9); }),
                  "0D 00 00 00 33 00 09 00 00 00 7B 66 6E 20 50 49 28 29 7D"},
        FrameCase{"rollback", With<TransactRequest>([](TransactRequest& m) { m.transactionType()->value = 1; }),
                  "02 00 00 00 2C 00 01 00"},
        FrameCase{"max rows 500 on statement 9", With<MaxRowsRequest>([](MaxRowsRequest& m) {
                      // 500 is 0x01F4, sent as F4 01 00 00. The next case leaves the statement id
                      // at 0, which is how the limit is addressed to the connection.
                      m.statementId()->value = 9;
                      m.maxRows()->value = 500;
                  }),
                  "08 00 00 00 20 00 09 00 00 00 F4 01 00 00"},
        FrameCase{"max rows on the connection",
                  With<MaxRowsRequest>([](MaxRowsRequest& m) { m.maxRows()->value = 500; }),
                  "08 00 00 00 20 00 00 00 00 00 F4 01 00 00"},
        FrameCase{"cancel statement 4 with its session's key", With<CancelRequest>([](CancelRequest& m) {
                      // The key travels as text in the password element: 4 + 2 + 32 bytes make the
                      // length 0x26.
                      m.statementId()->value = 4;
                      m.password()->value.SetString("00112233445566778899aabbccddeeff");
                  }),
                  "26 00 00 00 34 00 04 00 00 00 20 00 30 30 31 31 32 32 33 33 34 34 35 35 36 36 37 37 38 38 39 39"
                  " 61 61 62 62 63 63 64 64 65 65 66 66"},
        FrameCase{"query timeout of 1 s on statement 3", With<QueryTimeoutRequest>([](QueryTimeoutRequest& m) {
                      m.statementId()->value = 3;
                      m.queryTimeout()->value = 1;
                  }),
                  "08 00 00 00 35 00 03 00 00 00 01 00 00 00"},
        FrameCase{"error request for statement 7", With<ErrorRequest>([](ErrorRequest& m) { m.SetStatementId(7); }),
                  "04 00 00 00 09 00 07 00 00 00"},
        FrameCase{"connect", With<ConnectRequest>([](ConnectRequest& m) {
                      // The password has two trailing blanks that are not sent, so its count is 2.
                      // The length is 4 + 5 + 4 = 13, or 0D.
                      String ds, user, pw;
                      ds.SetString("db");
                      user.SetString("ann");
                      pw.SetString("pw  ");
                      // A fatal assertion works here because the function returns void. It leaves
                      // only this lambda, not the test that called it.
                      ASSERT_TRUE(m.SetLogin(ds, user, pw));
                  }),
                  "0D 00 00 00 05 00 02 00 64 62 03 00 61 6E 6E 02 00 70 77"},
        FrameCase{"fetch columns 1 and 3", With<FetchRequest>([](FetchRequest& m) {
                      m.statementId()->value = 2;
                      m.columnNumberVector()->SetCount(2);
                      m.columnNumberVector()->SetAt(1, 0);
                      m.columnNumberVector()->SetAt(3, 1);
                  }),
                  "0A 00 00 00 0D 00 02 00 00 00 02 00 01 00 03 00"},
        FrameCase{"execute without parameters",
                  With<ExecuteRequest>([](ExecuteRequest& m) { m.statementId()->value = 4; }),
                  "06 00 00 00 0B 00 04 00 00 00 00 00"},
        FrameCase{"exec direct with one NULL parameter", With<ExecDirectRequest>([](ExecDirectRequest& m) {
                      m.statementId()->value = 1;
                      m.statement()->value.SetString("X");
                      // Handed to the list, which keeps it from here on; nothing in the test
                      // deletes it. The NULL value is sent as number 3, type 12, a flag of 1 and a
                      // length of 0, with no data bytes after it.
                      auto* p = new ParameterDataElement;
                      p->Set(3, 12, nullptr, 0, true);
                      m.parameterDataSetElement()->List().Append(p);
                  }),
                  "12 00 00 00 0A 00 01 00 00 00 01 00 58 01 00 03 00 0C 00 01 00 00 00 00"},
        FrameCase{"special columns in catalogue order", With<SpecialColumnsRequest>([](SpecialColumnsRequest& m) {
                      // The message fixes the order on the wire, not the order of these lines. The
                      // 00 00 00 00 between the type and the table name are two strings that were
                      // never set, each sent as an empty count.
                      m.statementId()->value = 1;
                      m.specialColumnType()->value = 1;
                      m.tableName()->value.SetString("T");
                      m.specialColumnScope()->value = 2;
                      m.nullability()->value = 1;
                  }),
                  "11 00 00 00 28 00 01 00 00 00 01 00 00 00 00 00 01 00 54 02 00 01 00"}));

TEST(Messages, GetTypeInfoForAllTypesIsTracedByName) {
    TypeInfoRequest m;
    // The data type is left unset on purpose: its initial 0 is the value traced as ALL_TYPES.
    m.statementId()->value = 5;
    std::string frame;
    std::string log = vcodec::Traced("P2", [&] { frame = RequestFrame(m); });
    EXPECT_EQ(ToHex(frame), ToHex(FromHex("06 00 00 00 13 00 05 00 00 00 00 00")));
    EXPECT_NE(log.find("P2: sqlDataType.PutElement()=ALL_TYPES\n"), std::string::npos) << log;
}

TEST(Messages, EveryClassHasItsCodeAndReturnCodeFirstInTheReply) {
    size_t count = 0;
    const MessageLayout* layouts = MessageLayouts(count);
    // A fixed number, so a message added to or dropped from the catalogue has to be entered here
    // as well. The same goes for the number of describing messages below.
    EXPECT_EQ(count, 51u);
    int describing = 0;
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<CQMessage> m(CreateMessage(layouts[i].code));
        ASSERT_TRUE(m) << layouts[i].className;
        EXPECT_FALSE(m->ConstructionFailed()) << layouts[i].className;
        EXPECT_EQ(m->MessageCode(), layouts[i].code);
        // The return code stands alone in the header list, so the reader of a reply can judge it
        // before the body.
        ASSERT_EQ(m->replyHeader.Count(), 1u);
        EXPECT_EQ(m->replyHeader.Head()->ElementId(), static_cast<int>(Eid::returnCode));
        // Exactly the messages whose reply starts with a description say so.
        bool hasDescription = m->replyBody.Count() >= 1 &&
                              m->replyBody.Head()->ElementId() == static_cast<int>(Eid::resultSetDescription);
        EXPECT_EQ(m->ReturnsDescription(), hasDescription) << layouts[i].className;
        // The bool adds 1 for each message that returns a description.
        describing += m->ReturnsDescription();
    }
    EXPECT_EQ(describing,
              18);  // with the two long texts, the five catalogs, the first block, the wide types and the next result
    // A code without a message gives null and no object, both below the first codes in use and in
    // a gap between them.
    EXPECT_EQ(CreateMessage(1), nullptr);
    EXPECT_EQ(CreateMessage(12), nullptr);
    EXPECT_EQ(PrepareRequest::kCode, 23);
    EXPECT_EQ(TransactRequest().MessageCode(), 44);
}

TEST(Messages, AllocStmtReplyCarriesTheStatementId) {
    AllocStmtRequest m;
    int status = -1;
    // Two bytes of return code, then four of statement id.
    ASSERT_TRUE(DecodeReply(m, FromHex("00 00 07 00 00 00"), status));
    EXPECT_EQ(m.returnCode()->value, 0);
    EXPECT_EQ(m.statementId()->value, 7u);
}

TEST(Messages, ErrorReplyReadsNegativeNativeCodes) {
    ErrorRequest m;
    int status = -1;
    // In order: return code, SQL state with count 5, native code, message text, file name and
    // line. The native code 18 FC is a signed 16-bit word, so it must arrive as -1000 and not as
    // 64536.
    ASSERT_TRUE(DecodeReply(m, FromHex("00 00 05 00 34 32 53 30 32 18 FC 02 00 6E 6F 01 00 66 0C 00"), status));
    EXPECT_STREQ(m.sqlstate()->value.Text(), "42S02");
    EXPECT_EQ(m.errorCode()->value, -1000);
    EXPECT_STREQ(m.errorText()->value.Text(), "no");
    EXPECT_STREQ(m.fileName()->value.Text(), "f");
    EXPECT_EQ(m.lineNumber()->value, 12);
}

TEST(Messages, ConstructionFailureIsReportedAsMemoryAndNothingIsBuilt) {
    for (unsigned long n = 1; n <= 8; ++n) {
        // Lets the n-th allocation fail, so that construction breaks at a different point in each
        // round. The bound of 8 holds as long as building this message takes at least eight
        // allocations; with fewer, no failure would strike and the next assertion would stop the
        // test.
        ArmAllocationFailure(n);
        SpecialColumnsRequest m;
        // Disarmed at once, so that the encode below fails because of the state of the message and
        // not because of a new allocation failure.
        ArmAllocationFailure(0);
        ASSERT_TRUE(m.ConstructionFailed()) << n;
        int status = -1;
        EXPECT_FALSE(m.EncodeRequest(status));
        // The status began as -1, so this also proves that EncodeRequest reported a reason.
        EXPECT_EQ(status, STATUS_MEMORY);
        EXPECT_EQ(m.Frame(), nullptr);
    }
}

TEST(Messages, ConnectRequestKnowsWhereThePasswordIs) {
    // The server's side reads the login back from the request frame.
    ConnectRequest out;
    String ds, user, pw;
    ds.SetString("d");
    user.SetString("u");
    pw.SetString("secret");
    ASSERT_TRUE(out.SetLogin(ds, user, pw));
    std::string frame = RequestFrame(out);
    // A second message of the same class stands for the server, so the values checked can only
    // have come through the frame.
    ConnectRequest in;
    int status = -1;
    // DecodeRequest expects the elements alone, so the 6 bytes of length and code are cut off
    // first.
    std::string elements = frame.substr(kRequestPrefixSize);
    std::vector<uint8_t> copy(elements.begin(), elements.end());
    ASSERT_TRUE(in.DecodeRequest(copy.data(), static_cast<uint32_t>(copy.size()), status));
    EXPECT_STREQ(in.password()->value.Text(), "secret");
    EXPECT_STREQ(in.dataSource()->value.Text(), "d");
}

TEST(Messages, ServerRepliesUseTheSameCodec) {
    ConnectRequest m;
    m.returnCode()->value = 0;
    m.versionElement()->value.SetString("1.0");
    m.nativeLengthValues()->values[NativeLengthValuesElement::kCount - 1] = 1;
    int status = -1;
    ASSERT_TRUE(m.EncodeReply(status));
    std::string frame(reinterpret_cast<const char*>(m.Frame()), m.FrameSize());
    // A reply prefix is the 4-byte length without a message code. Here the length is 0x21 = 33: 2
    // bytes of return code, 5 for "1.0" with its count and 26 of native lengths. With the prefix
    // the frame has 37 bytes.
    EXPECT_EQ(ToHex(frame.substr(0, 11)), ToHex(FromHex("21 00 00 00 00 00 03 00 31 2E 30")));
    EXPECT_EQ(frame.size(), 4u + 2 + 5 + 26);

    DisconnectRequest d;
    ASSERT_TRUE(d.EncodeReply(status));
    // The shortest reply: a length of 2 and the return code.
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<const char*>(d.Frame()), d.FrameSize())), "02 00 00 00 00 00");
}

// Hostile replies: for every message, each proper prefix of a well-formed
// reply is reported as malformed, and decoding never reads beyond L.
TEST(Messages, TruncatedRepliesOfEveryMessageAreInternalFailures) {
    size_t count = 0;
    const MessageLayout* layouts = MessageLayouts(count);
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<CQMessage> server(CreateMessage(layouts[i].code));
        // These accessors return null when the message has no such element. Lists that can be
        // empty get an entry, so that the cuts below also fall inside a column, a value or a row
        // and not only between elements.
        if (auto* d = server->resultSetDescription()) {
            auto* c = new ColumnDescription;
            c->name.SetString("ID");
            d->List().Append(c);
        }
        if (auto* f = server->fetchDataSet()) {
            auto* v = new FetchDataElement;
            v->Set(1, "abc", 3, false);
            f->List().Append(v);
        }
        if (auto* f = server->fetchData())
            f->Set(1, "abc", 3, false);
        if (auto* b = server->fetchBlock()) {
            // The row is gone before the reply is encoded, so the block must have taken its own
            // copy in AppendRow. That is also why one row can be appended twice.
            FetchDataSetElement row;
            auto* v = new FetchDataElement;
            v->Set(1, "abc", 3, false);
            row.List().Append(v);
            b->AppendRow(row);
            b->AppendRow(row);
        }
        int status = -1;
        ASSERT_TRUE(server->EncodeReply(status));
        std::string elements(reinterpret_cast<const char*>(server->Frame()) + kReplyPrefixSize, server->FrameLength());
        // Goes from no bytes at all to one byte short of the whole. A cut must be refused even
        // where it falls exactly between two elements, since those still to come are missing.
        for (size_t n = 0; n < elements.size(); ++n) {
            // A new client for each prefix and a reset status, so that no result of the round
            // before can satisfy the checks.
            std::unique_ptr<CQMessage> client(CreateMessage(layouts[i].code));
            status = -1;
            EXPECT_FALSE(DecodeReply(*client, elements.substr(0, n), status)) << layouts[i].className << " " << n;
            EXPECT_EQ(status, STATUS_INTERNAL);
        }
        // The uncut reply must be accepted; otherwise the refusals above could have another cause
        // than the cut.
        std::unique_ptr<CQMessage> client(CreateMessage(layouts[i].code));
        EXPECT_TRUE(DecodeReply(*client, elements, status)) << layouts[i].className;
    }
}

}  // namespace

namespace {

// A message sent again keeps the room of a longer frame, so that its next
// frames allocate nothing, but gives back the room of a huge one.
TEST(Messages, AFrameKeepsItsRoomUpToABound) {
    // The longest text an element carries makes a frame over the bound.
    const std::string longer(1000, 'L'), huge(65535, 'H');
    PrepareRequest m;
    ASSERT_FALSE(m.ConstructionFailed());
    ASSERT_TRUE(m.statement()->value.SetString(longer.c_str(), static_cast<uint32_t>(longer.size())));
    // This first frame obtains the room. Only the second one is measured.
    RequestFrame(m);
    ArmAllocationFailure(~0ul);  // counts, never fails
    std::string again = RequestFrame(m);
    // The 1012 bytes of the string returned by RequestFrame need the heap too, yet zero is
    // expected: the counter does not see the allocations of std::string, only those it is hooked
    // into.
    unsigned long allocations = AllocationCount();
    ArmAllocationFailure(0);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(again.size(), 6 + 4 + 2 + longer.size());

    ASSERT_TRUE(m.statement()->value.SetString(huge.c_str(), static_cast<uint32_t>(huge.size())));
    RequestFrame(m);
    // Set before the live allocations are read, so that a change in the storage of the text is not
    // mistaken for one of the frame.
    ASSERT_TRUE(m.statement()->value.SetString("SELECT 1", 8));
    long withHugeRoom = LiveAllocations();
    EXPECT_EQ(RequestFrame(m).size(), 6u + 4 + 2 + 8);
    // The room of 65547 bytes is released when the next, short frame is built, and the 20 bytes of
    // that frame add no live allocation in its place.
    EXPECT_EQ(LiveAllocations(), withHugeRoom - 1);
}

}  // namespace

namespace {

TEST(BlockFetch, RequestAndReplyAreByteExact) {
    BlockFetchRequest m;
    m.statementId()->value = 4;
    ASSERT_TRUE(m.columnNumberVector()->SetCount(2));
    m.columnNumberVector()->SetAt(1, 0);
    m.columnNumberVector()->SetAt(3, 1);
    // The row limit and the byte limit follow the column vector as 32-bit words: 16 is 10 00 00 00
    // and 0x40000 is 00 00 04 00.
    m.blockRows()->value = 16;
    m.blockBytes()->value = 0x40000;
    EXPECT_EQ(ToHex(RequestFrame(m)),
              ToHex(FromHex("12 00 00 00 2D 00 04 00 00 00 02 00 01 00 03 00 10 00 00 00 00 00 04 00")));

    // Two rows of one and two values, then the end of the data.
    BlockFetchRequest server;
    FetchDataSetElement row;
    auto* a = new FetchDataElement;
    a->Set(1, "ab", 2, false);
    row.List().Append(a);
    ASSERT_TRUE(server.fetchBlock()->AppendRow(row));
    auto* b = new FetchDataElement;
    b->Set(3, nullptr, 0, true);
    // The row already appended is extended and appended again. The first row in the block must
    // keep its single value, which shows that AppendRow stores the row as it is at the time of the
    // call.
    row.List().Append(b);
    ASSERT_TRUE(server.fetchBlock()->AppendRow(row));
    server.blockEnd()->value = 100;
    server.sqlstate()->value.SetString("02000");
    int status = -1;
    ASSERT_TRUE(server.EncodeReply(status));
    std::string frame(reinterpret_cast<const char*>(server.Frame()), server.FrameSize());
    // The length 0x34 is 52: return code 2, row count 4, rows of 11 and 18 bytes, end code 2, SQL
    // state 7 and 8 bytes of elements left at zero or empty. In a row come the 16-bit number of
    // values and, for each, the column, the NULL flag, a 32-bit length and the data.
    EXPECT_EQ(ToHex(frame), ToHex(FromHex("34 00 00 00 00 00 02 00 00 00"
                                          " 01 00 01 00 00 02 00 00 00 61 62"
                                          " 02 00 01 00 00 02 00 00 00 61 62 03 00 01 00 00 00 00"
                                          " 64 00 05 00 30 32 30 30 30 00 00 00 00 00 00 00 00")));

    BlockFetchRequest client;
    ASSERT_TRUE(DecodeReply(client, frame.substr(kReplyPrefixSize), status));
    FetchBlockElement& block = *client.fetchBlock();
    EXPECT_EQ(block.Rows(), 2u);
    // One row object is read into twice. The second read finds two values and not three, so
    // NextRow replaces what the row held.
    FetchDataSetElement read;
    ASSERT_TRUE(block.NextRow(read, status));
    ASSERT_EQ(read.List().Count(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.List().Head()->Data()), 2), "ab");
    ASSERT_TRUE(block.NextRow(read, status));
    ASSERT_EQ(read.List().Count(), 2u);
    EXPECT_TRUE(read.List().Tail()->IsNull());
    // After the two rows, false means that the block is used up.
    EXPECT_FALSE(block.NextRow(read, status));
    EXPECT_EQ(client.blockEnd()->value, 100);
}

TEST(BlockFetch, ABlockWhoseCountOrLengthsLieIsRefusedWhole) {
    const char* lies[] = {
        "03 00 00 00 00 00 00 00",                    // three rows, two empty ones there
        "01 00 00 00 01 00 01 00 00 FF FF FF FF 61",  // a value longer than the frame
        "01 00 00 00 02 00 01 00 00 00 00 00 00",     // two values, one there
    };
    for (const char* hex : lies) {
        FetchBlockElement block;
        std::string bytes = FromHex(hex);
        // The cursor only points into bytes, so the string has to stay alive until the element has
        // been read.
        ReadCursor cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        int status = -1;
        // The lie must be found here, when the block is taken in, and not later in NextRow: a
        // caller would otherwise have handed out some rows before the failure. The length FF FF FF
        // FF also demands a bounds check that does not wrap around.
        EXPECT_FALSE(block.GetElement(cursor, status)) << hex;
        EXPECT_EQ(status, STATUS_INTERNAL);
        EXPECT_EQ(block.Rows(), 0u);
    }
}

TEST(Extensions, TheVersionTextNamesThemAndTheApplicationSeesTheRest) {
    struct Case {
        const char* text;
        const char* shown;
        // The version agreed on, with 0 for an extension that is not in use. Entries with no
        // number, the number 0, letters, no name or a number too large to hold leave it at 0.
        uint16_t blockFetch;
    } cases[] = {
        {"vordad 0.1 (SQLite 3.40)", "vordad 0.1 (SQLite 3.40)", 0},
        {"Vorda 3.1", "Vorda 3.1", 0},
        {"vordad 0.1\nvordo-extensions: block-fetch/1", "vordad 0.1", 1},
        {"vordad 0.1\nvordo-extensions: block-fetch/7 other/2", "vordad 0.1", 1},  // the highest both speak
        {"vordad 0.1\nvordo-extensions:", "vordad 0.1", 0},
        {"vordad 0.1\nvordo-extensions: block-fetch/ block-fetch/0 block-fetch/a /1 block-fetch", "vordad 0.1", 0},
        {"vordad 0.1\nvordo-extensions: block-fetch/99999999999999", "vordad 0.1", 0},
        {"vordo-extensions: block-fetch/1", "vordo-extensions: block-fetch/1", 0},  // not on a line of its own
    };
    for (const Case& c : cases) {
        Extensions named;
        // Returns how many bytes of the text the application may see: "vordad 0.1" when a list
        // follows, and the whole text when there is none.
        uint32_t shown = ReadServerVersion(c.text, static_cast<uint32_t>(strlen(c.text)), named);
        EXPECT_EQ(std::string(c.text, shown), c.shown) << c.text;
        EXPECT_EQ(named.blockFetch, c.blockFetch) << c.text;
    }
    Extensions offered;
    // The offered text starts with its own line feed, so the list begins a new line after the
    // name.
    std::string text = std::string("vordad") + OfferedExtensionsText();
    ReadServerVersion(text.c_str(), static_cast<uint32_t>(text.size()), offered);
    // cancel counts only with its key line (the next test).
    for (const ExtensionRow& row : kExtensionTable)
        EXPECT_EQ(offered.*row.member, row.member == &Extensions::cancel ? 0 : row.version)
            << row.name << ": vordad names what this build speaks";
}

// The cancel key rides on the line after the list: taken only whole and
// well formed, never part of the version shown, and cancel counts only
// with it.
TEST(Extensions, TheCancelKeyLineFollowsTheListAndNothingElseReadsIt) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string text;
        bool keyTaken;
        uint16_t queryTimeout;
    } cases[] = {
        {"v\nvordo-extensions: cancel/1 query-timeout/1\nvordo-cancel-key: " + key, true, 1},
        {"v\nvordo-extensions: query-timeout/3 cancel/1\nvordo-cancel-key: " + key + "\nlater: x", true, 1},
        {"v\nvordo-extensions: cancel/1\nvordo-cancel-key: " + key.substr(1), false, 0},            // short
        {"v\nvordo-extensions: cancel/1\nvordo-cancel-key: " + key + "0", false, 0},                // long
        {"v\nvordo-extensions: cancel/1\nvordo-cancel-key: " + key.substr(0, 31) + "G", false, 0},  // not hex
        {"v\nvordo-extensions: cancel/1\nvordo-cancel-key: 0123456789ABCDEF0123456789ABCDEF", false, 0},
        {"v\nvordo-extensions: cancel/1", false, 0},                                 // no key
        {"v\nvordo-cancel-key: " + key + "\nvordo-extensions: cancel/1", false, 0},  // before the list
    };
    for (const Case& c : cases) {
        Extensions named;
        // Filled with "x" first: where no key is accepted, the expected empty string proves that
        // the call cleared the buffer. The extra place is for the terminating zero.
        char taken[kCancelKeyDigits + 1] = "x";
        // Passes the address of the whole array, so its size is part of the type and a buffer of
        // another length does not compile.
        uint32_t shown = ReadServerVersion(c.text.data(), static_cast<uint32_t>(c.text.size()), named, &taken);
        // Holds in the refused cases too: a malformed or misplaced key line is still kept out of
        // the text shown.
        EXPECT_EQ(std::string(c.text, 0, shown), "v") << c.text;
        EXPECT_EQ(named.cancel, c.keyTaken ? 1 : 0) << c.text;
        EXPECT_EQ(std::string(taken), c.keyTaken ? key : "") << c.text;
        EXPECT_EQ(named.queryTimeout, c.queryTimeout) << c.text;
    }
    // A driver that reads no key does not use cancel; the list's other
    // names still count (the key line is not a name).
    std::string text = "v\nvordo-extensions: block-fetch/1 cancel/1\nvordo-cancel-key: " + key;
    Extensions named;
    // Called without a key buffer, although the text has a well-formed key.
    ReadServerVersion(text.data(), static_cast<uint32_t>(text.size()), named);
    EXPECT_EQ(named.cancel, 0);
    EXPECT_EQ(named.blockFetch, 1);

    std::string masked = text;
    // Works in place and keeps the length: the 32 digits become 32 asterisks and the rest of the
    // text, the list included, stays as it was.
    MaskCancelKey(&masked[0], static_cast<uint32_t>(masked.size()));
    EXPECT_EQ(masked, "v\nvordo-extensions: block-fetch/1 cancel/1\nvordo-cancel-key: " + std::string(32, '*'));
    char listed[160];
    // Block fetch is still 1 from the read above, so with these two the text lists three
    // extensions, separated by single blanks.
    named.cancel = named.queryTimeout = 1;
    ExtensionsText(named, listed, sizeof listed);
    EXPECT_STREQ(listed, "block-fetch/1 cancel/1 query-timeout/1");
}

}  // namespace
