// What the hostile-client tests share: counting log lines, waiting for
// them, the descriptor limit, and timing a bystander's statement.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "client/test_client.h"
#include "support/vordad_process.h"

namespace vtest {

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Until the server's log holds what n times, for at most seconds.
inline bool WaitForCount(const VordadProcess& server, const std::string& what, size_t n, int seconds = 30) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (Count(server.LogText(), what) >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the log is polled: nothing signals a line
    }
    return false;
}

inline void RaiseDescriptorLimit(rlim_t want) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < want) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, want);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A session whose one statement answers right, and how long it took.
inline double TimedAnswer(TestClient& client) {
    auto start = std::chrono::steady_clock::now();
    uint32_t id = client.AllocStatement();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(client.ExecDirect(id, "SELECT 1"), 0);
    EXPECT_EQ(client.FreeStatement(id, 1), 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vtest
