// A value or row larger than a reply may carry: refused before vordad
// builds its wire form, with a record that names the size and the limit,
// and the session goes on. SQLite refuses to build such a value at all, so
// zeroblob(1e9) costs vordad next to nothing. Also run with vordad on
// PostgreSQL (the postgres label), whose values libpq receives whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/fixture.h"

namespace vtest {
namespace {

// A text of n characters in the engine's own SQL.
std::string TextOf(size_t n) {
    if (VordadProcess::OnPostgres())
        return "repeat('x', " + std::to_string(n) + ")";
    return "replace(hex(zeroblob(" + std::to_string(n / 2) + ")), '0', 'x')";
}

constexpr uint32_t kFrame = 1 << 20;  // --max-frame of these servers

// The record of a value a block could not carry: state and text.
std::string FailureText(const vordo::FetchDataElement& e) {
    const uint8_t* d = e.Data();
    auto u16 = [&](size_t at) { return static_cast<size_t>(d[at] | d[at + 1] << 8); };
    size_t stateLength = u16(0);
    size_t textAt = 2 + stateLength + 2;
    return std::string(reinterpret_cast<const char*>(d + 2), stateLength) + " " +
           std::string(reinterpret_cast<const char*>(d + textAt + 2), u16(textAt));
}

// A server on either engine (OnDatabase), with the frame limit given.
class HugeValue : public ServerFixture {
protected:
    void SetUp() override {
        server_ = VordadProcess::OnDatabase(dir_.File("huge.db"), FrameArgs());
        ASSERT_TRUE(server_->Started()) << "vordad did not start: " << server_->LogText();
        ASSERT_TRUE(client_.Start(server_->Port()));
    }
    virtual std::vector<std::string> FrameArgs() { return {"--max-frame", std::to_string(kFrame)}; }

    // Executes and fetches one row of the given columns; the outcome is the
    // record's state and text, or "ok LENGTH" of the first value.
    std::string SelectOne(const std::string& sql, uint16_t columns, bool block = false) {
        uint32_t id = client_.AllocStatement();
        std::string outcome;
        if (client_.ExecDirect(id, sql) != 0) {
            vtest::ServerRecord r = client_.Error(id);
            outcome = r.sqlstate + " " + r.text;
        } else if (block) {
            vordo::BlockFetchRequest m;
            m.statementId()->value = id;
            m.columnNumberVector()->SetCount(columns);
            for (uint16_t i = 0; i < columns; ++i)
                m.columnNumberVector()->SetAt(static_cast<uint16_t>(i + 1), i);
            m.blockRows()->value = 4;
            m.blockBytes()->value = 1000;  // a lone row over the budget still comes
            EXPECT_EQ(client_.Exchange(m), 0);
            vordo::FetchDataSetElement set;
            int status = 0;
            if (m.fetchBlock()->NextRow(set, status)) {
                auto* first = set.List().Head();
                outcome = first->Failed() ? FailureText(*first) : "ok " + std::to_string(first->Length());
            } else {
                outcome = std::string(reinterpret_cast<const char*>(m.sqlstate()->value.Text()),
                                      m.sqlstate()->value.Length()) +
                          " " +
                          std::string(reinterpret_cast<const char*>(m.errorText()->value.Text()),
                                      m.errorText()->value.Length());
            }
        } else {
            vordo::FetchRequest f;
            f.statementId()->value = id;
            f.columnNumberVector()->SetCount(columns);
            for (uint16_t i = 0; i < columns; ++i)
                f.columnNumberVector()->SetAt(static_cast<uint16_t>(i + 1), i);
            if (client_.Exchange(f) != 0) {
                vtest::ServerRecord r = client_.Error(id);
                outcome = r.sqlstate + " " + r.text;
            } else {
                outcome = "ok " + std::to_string(f.fetchDataSet()->List().Head()->Length());
            }
        }
        EXPECT_EQ(client_.FreeStatement(id, 1), 0);
        return outcome;
    }

    TempDir dir_;

    void ExpectSessionGoesOn() { EXPECT_EQ(SelectOne("SELECT 7", 1).substr(0, 3), "ok "); }
};

struct Case {
    const char* what;
    std::string sql;
    uint16_t columns;
    bool block;
    const char* expected;  // the start of the outcome
};

TEST_F(HugeValue, RefusedWithTheSizeAndTheLimitAndTheSessionGoesOn) {
    const uint32_t limit = kFrame - 64;
    const std::string over = "SELECT " + TextOf(kFrame + 1000);
    const std::string pair = "SELECT " + TextOf(600000) + ", " + TextOf(600000);
    const Case cases[] = {
        {"a value under the limit", "SELECT " + TextOf(800000), 1, false, "ok 80000"},
        {"the same in a block over its budget", "SELECT " + TextOf(800000), 1, true, "ok 80000"},
        {"a value over the limit", over, 1, false, "S1000"},
        {"a value over the limit by block", over, 1, true, "S1000"},
        {"a row of two values under it, together over", pair, 2, false, "S1000 a row of "},
        {"the same row by block", pair, 2, true, "S1000 a row of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string got = SelectOne(c.sql, c.columns, c.block);
        EXPECT_EQ(got.substr(0, strlen(c.expected)), c.expected) << got;
        if (got.rfind("S1000", 0) == 0) {
            EXPECT_NE(got.find(std::to_string(limit) + " bytes"), std::string::npos) << "names the limit: " << got;
        }
        ExpectSessionGoesOn();
    }
}

// libpq receives a row whole whatever vordad does; vordad refuses it as
// libpq hands it over and copies none of it.
TEST_F(HugeValue, OnPostgresALargeRowIsRefusedAsLibpqHandsItOver) {
    if (!VordadProcess::OnPostgres())
        GTEST_SKIP() << "PostgreSQL only: SQLite refuses to build the value";
    const size_t size = 32u << 20;
    long beforeKb = server_->PeakMemoryKb();
    for (bool block : {false, true}) {
        std::string got = SelectOne("SELECT " + TextOf(size), 1, block);
        EXPECT_EQ(got.substr(0, 21), "S1000 a row of " + std::to_string(size).substr(0, 6)) << got;
        ExpectSessionGoesOn();
    }
    long growthKb = server_->PeakMemoryKb() - beforeKb;
    RecordProperty("growth_kb", std::to_string(growthKb));
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine keeps libpq's freed buffers
    // libpq's buffer and its result hold the row: twice its size, not more.
    EXPECT_LT(growthKb, 3L * static_cast<long>(size >> 10)) << "growth " << growthKb << " KiB";
#endif
}

// vordad on its default frame limit (64 MiB): a value of 1,000,000,000
// bytes is refused, and vordad's peak memory stays far below it.
class HugeValueDefault : public HugeValue {
protected:
    std::vector<std::string> FrameArgs() override { return {}; }
};

TEST_F(HugeValueDefault, ZeroblobOfAGigabyteCostsNoGigabyte) {
    if (VordadProcess::OnPostgres())
        GTEST_SKIP() << "libpq receives a value whole: the PostgreSQL run checks the refusal only";
    uint32_t id = client_.AllocStatement();
    EXPECT_NE(client_.ExecDirect(id, "SELECT zeroblob(1000000000)"), 0);
    vtest::ServerRecord r = client_.Error(id);
    EXPECT_EQ(r.sqlstate, "S1000");
    EXPECT_NE(r.text.find("67108800 bytes a reply may hold"), std::string::npos) << r.text;
    EXPECT_EQ(client_.FreeStatement(id, 1), 0);
    long peakKb = server_->PeakMemoryKb();
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 3L * 64 * 1024) << "peak " << peakKb << " KiB: under three times the 64 MiB limit";
    RecordProperty("peak_kb", std::to_string(peakKb));
    uint32_t again = client_.AllocStatement();
    EXPECT_EQ(client_.ExecDirect(again, "SELECT 1"), 0) << client_.Error(again).text;
}

}  // namespace
}  // namespace vtest
