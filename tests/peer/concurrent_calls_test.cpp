// Calls from several threads: connections run side by side, and a handle
// freed while another thread waits for it is refused, not touched.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/call_lock.h"
#include "core/error_data.h"
#include "core/handle_table.h"
#include "driver_fixture.h"

using namespace vpeer;

namespace {

using namespace std::chrono_literals;

// Counts arrivals; Arrive waits until `expected` threads are in or the
// time is up, and tells which.
class Meeting {
public:
    explicit Meeting(int expected) : expected_(expected) {}
    bool Arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        return changed_.wait_for(lock, 10s, [&] { return arrived_ >= expected_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int expected_;
    int arrived_ = 0;
};

// Waits until n threads hold or wait for the call lock of handle, by the
// driver's own count of them (CallLock::pins, taken once a call has found
// its object): the probe that a call is under way before the test moves on.
bool WaitForCallers(const void* handle, vordo::HandleKind kind, unsigned n) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> registry(vordo::RegistryMutex());
            vordo::HandleObject* object = vordo::FindRegistered(handle, kind);
            if (object && object->lock->pins.load() >= n)
                return true;
        }
        std::this_thread::yield();
    }
    return false;
}

using Concurrent = ConnectedDriverTest;

// Both requests reach their servers before either is answered: a second
// connection's call does not wait for the first one's round trip.
TEST_F(Concurrent, CallsOnTwoConnectionsOverlap) {
    ScriptedPeer other;
    other.Then(Send(ConnectReply()));
    SQLHDBC dbc2 = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(env, &dbc2), SQL_SUCCESS);
    std::swap(dbc, dbc2);
    ASSERT_EQ(ConnectToPeer(other), SQL_SUCCESS);
    std::swap(dbc, dbc2);

    Meeting meeting(2);
    bool met[2] = {false, false};
    peer.OnRequest([&](const Frame&) {
        met[0] = meeting.Arrive();
        return Send(Reply(0));
    });
    other.OnRequest([&](const Frame&) {
        met[1] = meeting.Arrive();
        return Send(Reply(0));
    });
    SQLRETURN rc[2] = {SQL_ERROR, SQL_ERROR};
    std::thread first([&] { rc[0] = SQLTransact(env, dbc, SQL_COMMIT); });
    std::thread second([&] { rc[1] = SQLTransact(env, dbc2, SQL_COMMIT); });
    first.join();
    second.join();
    EXPECT_EQ(rc[0], SQL_SUCCESS);
    EXPECT_EQ(rc[1], SQL_SUCCESS);
    EXPECT_TRUE(met[0] && met[1]) << "one connection's call waited for the other's";
}

// The second thread finds the statement, then waits while the first drops it.
TEST_F(Concurrent, StatementDroppedWhileAnotherCallWaits) {
    SQLHSTMT stmt = Allocate(3);
    size_t before = FrameCount();
    std::mutex gate;
    gate.lock();
    peer.OnRequest([&](const Frame&) {
        std::lock_guard<std::mutex> wait(gate);  // opened once the second call is under way
        return Send(Reply(0));
    });
    SQLRETURN dropped = SQL_ERROR;
    std::thread dropper([&] { dropped = SQLFreeStmt(stmt, SQL_DROP); });
    ASSERT_TRUE(peer.WaitForFrames(before + 1));
    SQLRETURN waited = SQL_SUCCESS;
    std::thread waiter([&] {
        SQLSMALLINT columns = -1;
        waited = SQLNumResultCols(stmt, &columns);
    });
    // The dropper holds the lock; the waiter has found the statement and waits.
    bool waiting = WaitForCallers(stmt, vordo::HandleKind::Statement, 2);
    gate.unlock();
    dropper.join();
    waiter.join();
    EXPECT_TRUE(waiting) << "the second call never reached the statement's lock";
    EXPECT_EQ(dropped, SQL_SUCCESS);
    EXPECT_EQ(waited, SQL_INVALID_HANDLE);
}

// A connection freed while other calls wait for it is deleted by the last
// of them; every call either ran before the free or is refused.
TEST_F(Concurrent, ConnectionFreedWhileOtherCallsWait) {
    std::mutex gate;
    gate.lock();
    peer.OnRequest([&](const Frame&) {
        std::lock_guard<std::mutex> wait(gate);
        return Send(Reply(0));
    });
    size_t before = FrameCount();
    SQLRETURN committed = SQL_ERROR;
    std::thread holder([&] { committed = SQLTransact(env, dbc, SQL_COMMIT); });
    ASSERT_TRUE(peer.WaitForFrames(before + 1));
    SQLRETURN freed = SQL_ERROR;
    SQLRETURN asked[4];
    std::thread freer([&] { freed = SQLFreeConnect(dbc); });
    std::vector<std::thread> askers;
    for (SQLRETURN& rc : asked)
        askers.emplace_back([&rc, this] {
            SQLUINTEGER value = 0;
            rc = SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &value);
        });
    // The holder, the freer and every asker are at the connection's lock;
    // which of the waiting ones gets it first is left open.
    bool waiting = WaitForCallers(dbc, vordo::HandleKind::Connection, 2 + std::size(asked));
    gate.unlock();
    holder.join();
    freer.join();
    for (std::thread& t : askers)
        t.join();
    EXPECT_TRUE(waiting) << "the other calls never all reached the connection's lock";
    EXPECT_EQ(committed, SQL_SUCCESS);
    EXPECT_EQ(freed, SQL_SUCCESS);
    for (SQLRETURN rc : asked)
        EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_INVALID_HANDLE) << rc;
    EXPECT_EQ(SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, nullptr), SQL_INVALID_HANDLE);
    dbc = SQL_NULL_HDBC;
}

}  // namespace
