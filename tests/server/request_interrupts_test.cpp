// What interrupts the sessions' requests, in process, with engines whose
// interrupt the test holds: an interrupt that does not return (PostgreSQL's
// cancel to a server that does not answer) holds up no other session's
// registration, its end, its cancel or its deadline, whichever way it was
// reached; and the session it was meant for does not end under it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "session/cancel_keys.h"
#include "session/request_interrupts.h"

namespace vordad {
namespace {

using Outcome = vordad::RequestInterrupts::CancelOutcome;

// Long enough for any machine; reached only when something hangs.
constexpr std::chrono::seconds kHang{15};

// An engine connection that counts its interrupts; a held one does not
// return from an interrupt until the test lets it go.
class Engine : public BackendConnection {
public:
    explicit Engine(bool held = false) : held_(held) {}
    ~Engine() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Destroyed under a running interrupt: what a session's end must
        // never let happen.
        EXPECT_EQ(entered_, returned_) << "the connection went while its interrupt ran";
    }
    std::unique_ptr<BackendStatement> Prepare(const std::string&, ServerError&) override { return nullptr; }

    void Interrupt() override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        ++returned_;
    }

    // False when no interrupt came within kHang.
    bool WaitForInterrupt() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kHang, [this] { return entered_ > 0; });
    }
    // Notified under the lock: once it is let go, the interrupt may return
    // and the connection go at once.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    int Interrupts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_;
    int entered_ = 0;
    int returned_ = 0;
};

// A registered session with its own socket, whose far end stands for the
// client.
struct Client {
    explicit Client(bool held = false) : engine(held) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            fd = ends[0];
            peer = ends[1];
        }
    }
    ~Client() {
        for (int end : {fd, peer})
            if (end >= 0)
                close(end);
    }
    void Register(RequestInterrupts& interrupts, uint64_t number) {
        request = interrupts.Register(number, &engine, key, fd);
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(key.size(), vordo::kCancelKeyDigits);
    }
    void Leave() {
        close(peer);
        peer = -1;
    }

    Engine engine;
    int fd = -1;
    int peer = -1;
    std::string key;
    std::shared_ptr<RunningRequest> request;
};

// Runs work on a thread of its own; false when it has not finished within
// kHang (the thread is then still joined, once whatever held it lets go).
class Bounded {
public:
    explicit Bounded(std::function<void()> work) : done_(finished_.get_future()) {
        thread_ = std::thread([this, work = std::move(work)] {
            work();
            finished_.set_value();
        });
    }
    ~Bounded() { thread_.join(); }
    bool Finished() { return done_.wait_for(kHang) == std::future_status::ready; }

private:
    std::promise<void> finished_;
    std::future<void> done_;
    std::thread thread_;
};

// The ways a request is interrupted, each reaching the held engine.
enum class Way { Cancel, Deadline, ClientGone, Stopping };

struct WayCase {
    const char* name;
    Way way;
    Interruption reason;
};

void PrintTo(const WayCase& c, std::ostream* out) { *out << c.name; }

class HeldInterrupt : public ::testing::TestWithParam<WayCase> {};

TEST_P(HeldInterrupt, HoldsUpNoOtherSession) {
    const WayCase& c = GetParam();
    // The clients outlive the watchers, should a check stop the test early.
    Client held(true), idle, running, timed, joining;
    RequestInterrupts interrupts;
    held.Register(interrupts, 1);
    idle.Register(interrupts, 2);
    running.Register(interrupts, 3);
    timed.Register(interrupts, 4);
    interrupts.Begin(held.request, 7, c.way == Way::Deadline ? 1 : 0);
    interrupts.Begin(running.request, 9, 0);

    std::unique_ptr<Bounded> trigger;
    uint64_t session = 0;
    switch (c.way) {
    case Way::Cancel:
        trigger.reset(new Bounded([&] { EXPECT_EQ(interrupts.Cancel(held.key, 7, session), Outcome::Interrupted); }));
        break;
    case Way::Deadline: break;
    case Way::ClientGone: held.Leave(); break;
    case Way::Stopping: trigger.reset(new Bounded([&] { interrupts.InterruptAll(); })); break;
    }
    ASSERT_TRUE(held.engine.WaitForInterrupt()) << c.name << ": the interrupt never came";

    // Meanwhile, with the interrupt held: a session comes, another goes,
    // a third's cancel and a fourth's deadline reach their engines.
    uint64_t cancelled = 0;
    Bounded others([&] {
        joining.Register(interrupts, 5);
        interrupts.Unregister(idle.request);
        // A stopping server interrupts it too, perhaps first.
        Outcome outcome = interrupts.Cancel(running.key, 9, cancelled);
        if (c.way == Way::Stopping)
            EXPECT_NE(outcome, Outcome::NotAKey);
        else
            EXPECT_EQ(outcome, Outcome::Interrupted);
        interrupts.Begin(timed.request, 11, 1);
        EXPECT_TRUE(timed.engine.WaitForInterrupt()) << "the deadline never came";
    });
    bool finished = others.Finished();
    held.engine.Release();
    ASSERT_TRUE(finished) << c.name << ": another session waited for the held interrupt";
    EXPECT_EQ(cancelled, 3u);
    EXPECT_TRUE(running.engine.WaitForInterrupt());
    EXPECT_EQ(running.engine.Interrupts(), 1);

    trigger.reset();
    if (c.way == Way::Cancel) {
        EXPECT_EQ(session, 1u);
    }
    EXPECT_EQ(interrupts.End(*held.request), c.reason) << c.name;
    EXPECT_EQ(held.engine.Interrupts(), 1) << c.name << ": interrupted once";
    for (Client* client : {&held, &running, &timed, &joining}) {
        interrupts.End(*client->request);
        interrupts.Unregister(client->request);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, HeldInterrupt,
                         ::testing::Values(WayCase{"cancel", Way::Cancel, Interruption::Canceled},
                                           WayCase{"deadline", Way::Deadline, Interruption::TimedOut},
                                           WayCase{"client gone", Way::ClientGone, Interruption::ClientGone},
                                           WayCase{"server stopping", Way::Stopping, Interruption::Stopping}),
                         [](const ::testing::TestParamInfo<WayCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (*p != ' ')
                                     name += *p;
                             return name;
                         });

// A session that ends while its cancel is on the way waits for it before
// its connection goes (the engine's destructor checks), and the cancel
// reaches nothing after that.
TEST(RequestInterrupts, ASessionEndsOnlyAfterTheInterruptOnItsWay) {
    RequestInterrupts interrupts;
    auto held = std::make_unique<Client>(true);
    held->Register(interrupts, 1);
    interrupts.Begin(held->request, 7, 0);
    std::string key = held->key;
    Engine& engine = held->engine;
    uint64_t session = 0;
    Bounded cancel([&] { EXPECT_EQ(interrupts.Cancel(key, 7, session), Outcome::Interrupted); });
    ASSERT_TRUE(engine.WaitForInterrupt());
    Bounded end([&] {
        interrupts.Unregister(held->request);
        held.reset();
    });
    engine.Release();
    ASSERT_TRUE(end.Finished());
    ASSERT_TRUE(cancel.Finished());
    EXPECT_EQ(interrupts.Cancel(key, 0, session), Outcome::NotAKey) << "the key went with the session";
}

// A cancel names the running statement, or with 0 any; a request is
// interrupted once; what ends before its deadline is not interrupted by it.
TEST(RequestInterrupts, ACancelReachesOnlyTheStatementItNames) {
    RequestInterrupts interrupts;
    Client a;
    a.Register(interrupts, 1);
    uint64_t session = 0;
    EXPECT_EQ(interrupts.Cancel(a.key, 0, session), Outcome::NothingRunning) << "a key, whatever runs";
    EXPECT_EQ(session, 1u);
    EXPECT_EQ(a.engine.Interrupts(), 0) << "nothing ran";

    interrupts.Begin(a.request, 5, 0);
    EXPECT_EQ(interrupts.Cancel(a.key, 6, session), Outcome::NothingRunning);
    EXPECT_EQ(a.engine.Interrupts(), 0) << "another statement";
    EXPECT_EQ(interrupts.Cancel(a.key, 5, session), Outcome::Interrupted);
    EXPECT_EQ(interrupts.Cancel(a.key, 0, session), Outcome::NothingRunning) << "once";
    EXPECT_EQ(a.engine.Interrupts(), 1) << "once";
    EXPECT_EQ(interrupts.End(*a.request), Interruption::Canceled);

    interrupts.Begin(a.request, 0, 0);
    EXPECT_EQ(interrupts.Cancel(a.key, 0, session), Outcome::NothingRunning);
    EXPECT_EQ(interrupts.End(*a.request), Interruption::None) << "a request of no statement";

    interrupts.Begin(a.request, 5, 0);
    EXPECT_EQ(interrupts.Cancel(a.key.substr(1) + "g", 0, session), Outcome::NotAKey);
    EXPECT_EQ(interrupts.End(*a.request), Interruption::None);
    EXPECT_EQ(a.engine.Interrupts(), 1);
    interrupts.Unregister(a.request);
}

TEST(CancelKeys, SameKeyComparesEveryByte) {
    const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5}, c[4] = {0, 2, 3, 4};
    EXPECT_TRUE(SameKey(a, a, 4));
    EXPECT_FALSE(SameKey(a, b, 4));
    EXPECT_FALSE(SameKey(a, c, 4));
    EXPECT_TRUE(SameKey(a, b, 3));
}

}  // namespace
}  // namespace vordad
