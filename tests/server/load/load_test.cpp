// 64 sessions at once, 1,000 queries each (prepare once, then execute with
// parameters and fetch every row), every answer checked. Prints the time
// taken and the server's peak memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/fixture.h"
#include "wire/packed_decimal.h"

namespace vtest {
namespace {

// The window of kRowsPerQuery ids has to be smaller than kRows, because RunSession takes a
// remainder by their difference. With these values the load is 64 * 1000 * 5 = 320,000 rows, each
// one checked.
constexpr int kSessions = 64;
constexpr int kQueries = 1000;
constexpr int kRows = 100;
constexpr int kRowsPerQuery = 5;

// On a loaded machine sixteen writers can queue for the write lock longer
// than the default wait; the test is about every insert succeeding.
class Load : public ServerFixture {
protected:
    std::vector<std::string> ExtraArgs() override { return {"--busy-timeout", "120000"}; }
};

// The price column holds id * 1.25; it comes back in cents (scale 2).
bool PriceIs(const vordo::PackedDecimal& price, int id) {
    // Digit 0 is the least significant, so the digits are gathered from the highest index down.
    // For id 3 the price is 3.75: digits 375 with exponent -2, and 3 * 125 = 375. The comparison
    // stays in integers and needs no rounding tolerance.
    uint64_t digits = 0;
    // The index is signed so that the loop can end: an unsigned one would never be below 0.
    for (int i = vordo::PackedDecimal::kDigits - 1; i >= 0; --i)
        digits = digits * 10 + price.GetDigit(static_cast<unsigned>(i));
    return !price.IsNegative() && price.exponent == -2 && digits == static_cast<uint64_t>(id) * 125;
}

// Runs one session; an empty string when every answer was right.
std::string RunSession(int port, int session) {
    // Failures are returned as text instead of asserted, since this runs on a worker thread and
    // the test body gives the verdict after the joins. The first failure ends the session.
    TestClient client;
    if (!client.Start(port))
        return "no session";
    uint32_t id = client.AllocStatement();
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id;
    SetText(prepare.statement()->value, "SELECT id, name, price FROM items WHERE id > ? AND id <= ? ORDER BY id");
    // The result is described at prepare time, before a parameter has a value, so the three
    // columns can be checked once for all the executions.
    if (client.Exchange(prepare) != 0 || prepare.resultSetDescription()->List().Count() != 3)
        return "prepare failed";
    for (int q = 0; q < kQueries; ++q) {
        // The remainder lies in 0 to 94, so the window low + 1 to low + 5 stays within the ids 1
        // to 100 and always holds five rows. Session 3 at query 80 gets (21 + 80) % 95 = 6 and
        // reads the ids 7 to 11. The factor 7 makes the sessions start at different places.
        int low = (session * 7 + q) % (kRows - kRowsPerQuery);
        vordo::ExecuteRequest execute;
        execute.statementId()->value = id;
        AddParameter(execute, 1, 4, LE32(static_cast<uint32_t>(low)));
        AddParameter(execute, 2, 4, LE32(static_cast<uint32_t>(low + kRowsPerQuery)));
        if (client.Exchange(execute) != 0)
            return "execute failed: " + client.Error(id).text;
        // The loop has no bound of its own: it ends at return code 100 or at a failure. Reading up
        // to the 100 finishes the result before the same statement is executed again with new
        // values.
        for (int row = 1;; ++row) {
            vordo::FetchRequest fetch;
            fetch.statementId()->value = id;
            fetch.columnNumberVector()->SetCount(3);
            // Positions count from 1 and columns from 0. The checks below rely on the values
            // coming back in this order: id, name, price.
            for (uint16_t c = 0; c < 3; ++c)
                fetch.columnNumberVector()->SetAt(static_cast<uint16_t>(c + 1), c);
            int rc = client.Exchange(fetch);
            if (rc == 100) {
                // As the driver does: the error request after every 100.
                if (client.Error(id).sqlstate != "02000")
                    return "no 02000 record";
                // Five rows and then the end make the 100 arrive at row 6. A surplus row could
                // pass the value checks, as its id would also be low + row, but this count would
                // then be wrong.
                if (row != kRowsPerQuery + 1)
                    return "wrong row count";
                break;
            }
            if (rc != 0)
                return "fetch failed: " + client.Error(id).text;
            vordo::FetchDataElement* v = fetch.fetchDataSet()->List().Head();
            int expectedId = low + row;
            if (!v || v->Length() != 4 || vordo::LoadU32(v->Data()) != static_cast<uint32_t>(expectedId))
                return "wrong id";
            v = vordo::FetchDataList::NextOf(v);
            std::string name = "item" + std::to_string(expectedId);
            // The text arrives with its terminating NUL counted in the length: "item7" is 6 bytes.
            if (!v || std::string(reinterpret_cast<const char*>(v->Data()), v->Length()) != name + '\0')
                return "wrong name";
            v = vordo::FetchDataList::NextOf(v);
            vordo::PackedDecimal price;
            if (!v || !price.DecodeResult(v->Data(), v->Length()))
                return "no price";
            if (!PriceIs(price, expectedId))
                return "wrong price for id " + std::to_string(expectedId);
        }
    }
    vordo::DisconnectRequest disconnect;
    return client.Exchange(disconnect) == 0 ? "" : "disconnect failed";
}

TEST_F(Load, SixtyFourSessionsOfAThousandQueries) {
    Exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20), price NUMERIC(10,2))");
    std::string insert = "INSERT INTO items VALUES ";
    // A multiple of 1.25 has at most two decimals and is exact in binary, so the six decimals of
    // std::to_string lose nothing: id 3 is written as 3.750000.
    for (int i = 1; i <= kRows; ++i)
        insert += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 'item" + std::to_string(i) + "', " +
                  std::to_string(i * 1.25) + ")";
    Exec(insert);

    std::atomic<int> failures{0};
    std::mutex mutex;
    std::string firstFailure;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s) {
        // The session number is captured by value because s changes while the threads start. The
        // rest is captured by reference, so the threads must be joined before this scope is left.
        threads.emplace_back([&, s]() {
            std::string failure = RunSession(server_->Port(), s);
            if (!failure.empty()) {
                ++failures;
                std::lock_guard<std::mutex> lock(mutex);
                // Keeps the failure that takes the lock first, not that of the lowest session
                // number. After the joins it is read without the lock.
                if (firstFailure.empty())
                    firstFailure = "session " + std::to_string(s) + ": " + failure;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // The time covers connecting, logging in and disconnecting as well as the queries.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long peak = server_->PeakMemoryKb();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
    printf("load: %d sessions x %d queries in %.2f s; vordad peak memory %ld KiB\n", kSessions, kQueries, seconds,
           peak);
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("peak_kib", std::to_string(peak));
}

}  // namespace
}  // namespace vtest

namespace vtest {
namespace {

// Sessions writing at the same time all succeed: each has its own
// connection and waits for the others' locks.
TEST_F(Load, ConcurrentWritersAllSucceed) {
    constexpr int kWriters = 16;
    constexpr int kInserts = 100;
    Exec("CREATE TABLE log (writer INTEGER, n INTEGER)");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w]() {
            TestClient client;
            if (!client.Start(server_->Port())) {
                // A writer that cannot start or prepare adds one failure for all its inserts,
                // while a failed insert adds one and the loop goes on. The total is therefore not
                // a count of missing rows.
                ++failures;
                return;
            }
            uint32_t id = client.AllocStatement();
            vordo::PrepareRequest prepare;
            prepare.statementId()->value = id;
            SetText(prepare.statement()->value, "INSERT INTO log VALUES (?, ?)");
            if (client.Exchange(prepare) != 0) {
                ++failures;
                return;
            }
            for (int n = 0; n < kInserts; ++n) {
                vordo::ExecuteRequest execute;
                execute.statementId()->value = id;
                AddParameter(execute, 1, 4, LE32(static_cast<uint32_t>(w)));
                AddParameter(execute, 2, 4, LE32(static_cast<uint32_t>(n)));
                if (client.Exchange(execute) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Counted only after the joins, over the fixture's own connection, so the rows are seen from
    // outside the sessions that wrote them.
    uint32_t id = client_.AllocStatement();
    ASSERT_EQ(client_.ExecDirect(id, "SELECT count(*), count(DISTINCT writer) FROM log"), 0);
    vordo::FetchRequest fetch;
    fetch.statementId()->value = id;
    fetch.columnNumberVector()->SetCount(2);
    fetch.columnNumberVector()->SetAt(1, 0);
    fetch.columnNumberVector()->SetAt(2, 1);
    ASSERT_EQ(client_.Exchange(fetch), 0);
    // count(*) has no declared type: a BIGINT, 10 bytes, magnitude in word 3.
    vordo::FetchDataElement* total = fetch.fetchDataSet()->List().Head();
    ASSERT_EQ(total->Length(), 10u);
    // Only the 16-bit word at byte 6 is compared. That is enough for 16 * 100 = 1600; a total
    // above 65535 would not fit in it.
    EXPECT_EQ(vordo::LoadU16(total->Data() + 6), kWriters * kInserts);
    EXPECT_EQ(vordo::LoadU16(vordo::FetchDataList::NextOf(total)->Data() + 6), kWriters);
}

}  // namespace
}  // namespace vtest
