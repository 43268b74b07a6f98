#include "support/tcp_queues.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace vtest {

namespace {

constexpr unsigned kLoopback = 0x0100007F;  // 127.0.0.1 as /proc/net/tcp writes it
constexpr unsigned kListen = 0x0A;

// Whether some byte on its way to port still waits in a queue.
bool BytesWaiting(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0;
        unsigned long tx = 0, rx = 0;
        if (sscanf(line.c_str(), " %*u: %8x:%4x %8x:%4x %2x %8lx:%8lx", &localAddress, &localPort, &remoteAddress,
                   &remotePort, &state, &tx, &rx) != 7)
            continue;
        if (state == kListen || localAddress != kLoopback || remoteAddress != kLoopback)
            continue;
        if (static_cast<int>(localPort) == port && rx > 0)
            return true;  // the server has not read it
        if (static_cast<int>(remotePort) == port && tx > 0)
            return true;  // the client's kernel has not sent it
    }
    return false;
}

}  // namespace

bool WaitForBytesRead(int port, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (BytesWaiting(port)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        poll(nullptr, 0, 5);  // the queues are polled; nothing signals their draining
    }
    return true;
}

}  // namespace vtest
