// Connections over the session limit, answered "server busy" by one thread
// of their own instead of a session thread each: the login block is read
// (so that the answer is not lost to a reset), answered and the connection
// closed. A bounded number wait at once, each for a bounded time; beyond
// that a connection is closed at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "server_log.h"

namespace vordad {

class BusyRefuser {
public:
    static constexpr size_t kMaxWaiting = 64;
    static constexpr std::chrono::seconds kDeadline{2};

    explicit BusyRefuser(ServerLog& log);
    ~BusyRefuser();
    BusyRefuser(const BusyRefuser&) = delete;
    BusyRefuser& operator=(const BusyRefuser&) = delete;

    // Takes the descriptor: it is closed here, answered or not.
    void Refuse(int fd, uint64_t session);

private:
    struct Waiting {
        int fd;
        uint64_t session;
        std::chrono::steady_clock::time_point deadline;
        size_t got;  // of the login block
    };

    void Loop();
    void Finish(Waiting& w, bool answer);

    ServerLog& log_;
    int wakePipe_[2] = {-1, -1};
    std::mutex mutex_;  // guards incoming_ and stopping_
    std::vector<Waiting> incoming_;
    bool stopping_ = false;
    size_t waiting_ = 0;  // incoming and in the loop, under mutex_
    std::thread thread_;
};

}  // namespace vordad
