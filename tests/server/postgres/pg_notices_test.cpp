// PostgreSQL's notices on a real vordad: for a client that took notices/1,
// every reply carries those its request raised, with their SQLSTATE, at
// most 16 of them cut to 1 KiB each and a record counting the rest; for
// any other client the replies are as the catalogue has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/test_client.h"
#include "support/files.h"
#include "support/vordad_process.h"
#include "wire/reply_trailer.h"

namespace vtest {
namespace {

struct Record {
    std::string state, text;
    bool operator==(const Record& o) const { return state == o.state && text == o.text; }
};

std::ostream& operator<<(std::ostream& out, const Record& r) { return out << r.state << " " << r.text; }

std::vector<Record> Records(vordo::CQMessage& m) {
    std::vector<Record> out;
    if (vordo::NoticesElement* e = m.notices())
        for (const vordo::NoticeRecord* r = e->List().Head(); r; r = vordo::NoticeList::NextOf(r))
            out.push_back({Text(r->state), Text(r->text)});
    return out;
}

class PgNotices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(VordadProcess::OnPostgres()) << "run through tests/pg/with_cluster.sh";
        server_ = VordadProcess::OnDatabase(dir_.File("notices.db"));
        ASSERT_TRUE(server_->Started()) << "vordad did not start: " << server_->LogText();
        ASSERT_TRUE(client_.Start(server_->Port()));
        vordo::NoticesRequest take;
        ASSERT_EQ(client_.Exchange(take), 0);
        EXPECT_TRUE(Records(take).empty());
        client_.SetReplyTrailer(vordo::kTrailerNotices);
        id_ = client_.AllocStatement();
    }
    void TearDown() override {
        client_.Close();
        EXPECT_EQ(server_->Stop(), 0) << server_->LogText();
    }
    // The direct execution's return code, its notices into notices.
    int Run(const std::string& sql, std::vector<Record>& notices) {
        vordo::ExecDirectRequest m;
        m.statementId()->value = id_;
        SetText(m.statement()->value, sql);
        int rc = client_.Exchange(m);
        notices = Records(m);
        return rc;
    }

    TempDir dir_;
    std::unique_ptr<VordadProcess> server_;
    TestClient client_;
    uint32_t id_ = 0;
};

TEST_F(PgNotices, EachReplyCarriesItsRequestsNoticesWithTheirStates) {
    struct Case {
        const char* sql;
        int rc;
        std::vector<Record> notices;
    };
    const Case cases[] = {
        {"DO $$BEGIN RAISE NOTICE 'hello'; END$$", 0, {{"01000", "NOTICE: hello"}}},
        {"DO $$BEGIN RAISE INFO 'one'; RAISE WARNING 'two' USING ERRCODE = '01P01', DETAIL = 'more'; END$$",
         0,
         {{"01000", "INFO: one"}, {"01P01", "WARNING: two (more)"}}},
        // The server's own warning: its class-25 state is no warning's.
        {"COMMIT", 0, {{"01000", "WARNING: there is no transaction in progress"}}},
        {"SELECT 1", 0, {}},
        // A failed request carries what it raised before the failure.
        {"DO $$BEGIN RAISE NOTICE 'before'; RAISE EXCEPTION 'boom'; END$$", -1, {{"01000", "NOTICE: before"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<Record> notices;
        EXPECT_EQ(Run(c.sql, notices), c.rc);
        EXPECT_EQ(notices, c.notices);
    }
    ServerRecord failure = client_.Error(id_);
    EXPECT_NE(failure.text.find("boom"), std::string::npos) << failure.text;
}

// A flood: the first 16, each cut to 1 KiB at a whole character, and one
// record counting the rest; the reply stays small.
TEST_F(PgNotices, AFloodIsBoundedInTheReply) {
    std::vector<Record> notices;
    ASSERT_EQ(
        Run("DO $$BEGIN FOR i IN 1..10000 LOOP RAISE NOTICE '% %', i, repeat('é', 2000); END LOOP; END$$", notices), 0);
    ASSERT_EQ(notices.size(), 17u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_LE(notices[i].text.size(), 1024u);
        EXPECT_GE(notices[i].text.size(), 1023u);
        std::string head = "NOTICE: " + std::to_string(i + 1) + " é";
        EXPECT_EQ(notices[i].text.substr(0, head.size()), head);
        EXPECT_NE(static_cast<unsigned char>(notices[i].text.back()), 0xC3) << "cut inside a character";
    }
    EXPECT_EQ(notices[16], (Record{"01000",
                                   "9984 more notices of this request were left out: a reply carries the "
                                   "first 16"}));
    EXPECT_LT(client_.ReplyElements().size(), 20000u);
    // The next request carries none of them.
    EXPECT_EQ(Run("SELECT 1", notices), 0);
    EXPECT_TRUE(notices.empty());
}

// A client that did not take notices gets replies without them.
TEST_F(PgNotices, WithoutTheExtensionRepliesAreAsBefore) {
    TestClient plain;
    ASSERT_TRUE(plain.Start(server_->Port()));
    uint32_t id = plain.AllocStatement();
    vordo::ExecDirectRequest m;
    m.statementId()->value = id;
    SetText(m.statement()->value, "DO $$BEGIN RAISE NOTICE 'hello'; END$$");
    ASSERT_EQ(plain.Exchange(m), 0);
    EXPECT_EQ(m.notices(), nullptr);
    // The description of no column and nothing after it.
    EXPECT_EQ(ToHex(std::string(plain.ReplyElements().begin(), plain.ReplyElements().end())), "00 00 00 00");
    plain.Close();
}

}  // namespace
}  // namespace vtest
