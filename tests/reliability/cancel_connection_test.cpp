// The cancel connection under failure: every allocation of SQLCancel's
// path fails once, and the second connection is cut at every byte of the
// login answer and of the cancel reply, reset, or left without an answer.
// SQLCancel never crashes or hangs; where the cancel could not go it does
// what it does without the extension (waits for the call, then closes);
// nothing leaks, and the connection serves the next call.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "base/memory.h"
#include "peer/driver_fixture.h"
#include "peer/query_wire.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const char kOffering[] = "vordad 1.0\nvordo-extensions: cancel/1\nvordo-cancel-key: 00112233445566778899aabbccddeeff";

class CancelConnection : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        peer.ServeConnectionsAtOnce();
        peer.Then(Send(ConnectReply(kOffering)));
        // A cancel that never answers is given up after this.
        ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 1), SQL_SUCCESS);
        ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        // Built before any failure is armed: the codec allocates.
        ran = DescriptionReply(0, {});
        refused = DescriptionReply(-1, {});
        record = ErrorReply("S1008", 0, "the statement was canceled");
        peer.OnRequest([this](const Frame& f) { return Answer(f); });
    }

    // The execution's reply waits for the cancel request, or a little while
    // when none comes (SQLCancel then waits for it to close the statement).
    Action Answer(const Frame& f) {
        switch (f.code) {
        case 0: return Send(Reply(0, U32(3)));
        case 10: {
            std::unique_lock<std::mutex> lock(mutex);
            bool canceled = changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return cancelSeen; });
            cancelSeen = false;
            return Send(canceled ? refused : ran);
        }
        case 52: {
            {
                std::lock_guard<std::mutex> lock(mutex);
                cancelSeen = true;
            }
            changed.notify_all();
            std::lock_guard<std::mutex> lock(mutex);
            return cancelReply;
        }
        case 9: return Send(record);
        default: return Send(Reply(0));
        }
    }

    // One statement running on a thread and canceled from this one, with
    // allocation n failing from just before SQLCancel (0: none); the
    // problems seen, "" when none.
    std::string Round(unsigned long n, bool* reached = nullptr) {
        long before = vordo::LiveAllocations();
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SQLAllocStmt(dbc, &stmt) != SQL_SUCCESS)
            return "no statement";
        SQLRETURN executed = SQL_ERROR;
        // Counted before the thread starts: it may send its request first.
        size_t frames = peer.Frames().size();
        std::thread running([&] { executed = SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (peer.Frames().size() == frames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the peer's frames are polled
        vordo::ArmAllocationFailure(n);
        SQLRETURN canceled = SQLCancel(stmt);
        running.join();
        if (reached)
            *reached = n != 0 && vordo::AllocationCount() >= n;
        vordo::ArmAllocationFailure(0);
        std::string problems;
        if (canceled != SQL_SUCCESS && canceled != SQL_ERROR)
            problems += "SQLCancel returned " + std::to_string(canceled) + "; ";
        if (executed != SQL_SUCCESS && executed != SQL_ERROR)
            problems += "the execution returned " + std::to_string(executed) + "; ";
        // "": the record of an error request whose reply could not be read.
        for (const DiagRecord& r : Records(env, dbc, stmt))
            if (r.state != "S1008" && r.state != "S1001" && r.state != "S1000" && r.state != "")
                problems += "record " + r.state + " " + r.message + "; ";
        SQLFreeStmt(stmt, SQL_DROP);
        // The connection still serves a call.
        SQLHSTMT next = SQL_NULL_HSTMT;
        if (SQLAllocStmt(dbc, &next) != SQL_SUCCESS)
            problems += "no statement after the cancel; ";
        else
            SQLFreeStmt(next, SQL_DROP);
        if (vordo::LiveAllocations() != before)
            problems += std::to_string(vordo::LiveAllocations() - before) + " allocations leaked; ";
        return problems;
    }

    ScriptedPeer peer;
    std::string ran, refused, record;
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelSeen = false;
    Action cancelReply = Send(Reply(0));
};

TEST_F(CancelConnection, EveryAllocationFailsOnce) {
    ASSERT_EQ(Round(0), "");
    unsigned long n = 1;
    for (; n <= 200; ++n) {
        bool reached = false;
        std::string problems = Round(n, &reached);
        EXPECT_EQ(problems, "") << "allocation " << n;
        if (!reached || HasFailure())
            break;
    }
    EXPECT_LE(n, 200u);
    printf("cancel connection: allocations 1 to %lu failed in turn\n", n - 1);
}

TEST_F(CancelConnection, CutAtEveryByteOfItsRepliesResetOrSilent) {
    const std::string login = U16(0);
    const std::string reply = Reply(0);
    struct Cut {
        std::string what;
        Action loginAnswer;
        Action cancelAnswer;
    };
    std::vector<Cut> cuts;
    for (size_t i = 0; i < login.size(); ++i)
        cuts.push_back({"login answer cut at " + std::to_string(i), Partial(login, i), Send(reply)});
    cuts.push_back({"login answer reset", Reset(), Send(reply)});
    cuts.push_back({"login refused", Send(U16(2)), Send(reply)});
    for (size_t i = 0; i < reply.size(); ++i)
        cuts.push_back({"cancel reply cut at " + std::to_string(i), Send(login), Partial(reply, i)});
    cuts.push_back({"cancel reply reset", Send(login), Reset()});
    cuts.push_back({"cancel reply never sent", Send(login), Silent()});
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        peer.OnLogin(c.loginAnswer);
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelReply = c.cancelAnswer;
        }
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Round(0), "");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "SQLCancel hung";
    }
}

}  // namespace
