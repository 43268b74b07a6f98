// ClibConnection: the blocking TCP connection of a Connection.
#pragma once

#include <cstdint>

namespace vordo {

class ClibConnection {
public:
    ClibConnection();
    ~ClibConnection();
    ClibConnection(const ClibConnection&) = delete;
    ClibConnection& operator=(const ClibConnection&) = delete;

    bool InitiateConnection(const char* server, const char* service);
    bool Read(void* buffer, uint32_t length);
    bool Write(const void* buffer, uint32_t length);
    bool ReleaseConnection();

    bool IsOpen() const { return socket_ != -1; }

private:
    int socket_ = -1;
    // 0 not started, 1 started, 2 broken by the network (no more boxes).
    int state_ = 0;
};

}  // namespace vordo
