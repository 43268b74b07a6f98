/*
 * Holds one socket descriptor, with -1 for none, and gives it up in two ways: ReleaseConnection
 * closes it in the ordinary manner, while destroying the object with the socket still held resets
 * the connection.
 */
#include "protocol/clib_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include "core/trace.h"

namespace vordo {

ClibConnection::ClibConnection() { TraceLine('N', 2, "ClibConnection::ClibConnection"); }

ClibConnection::~ClibConnection() {
    TraceLine('N', 2, "ClibConnection::~ClibConnection");
    if (socket_ != -1) {
        // An abortive close: the peer sees a reset and we never wait.
        struct linger lg = {1, 0};
        setsockopt(socket_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        close(socket_);
    }
}

bool ClibConnection::InitiateConnection(const char*, const char*) { return false; }
bool ClibConnection::Read(void*, uint32_t) { return false; }
bool ClibConnection::Write(const void*, uint32_t) { return false; }

bool ClibConnection::ReleaseConnection() {
    TraceLine('N', 2, "ClibConnection::ReleaseConnection");
    if (socket_ != -1)
        close(socket_);
    // Without this the destructor would close the same number again, which may by then belong to
    // another file.
    socket_ = -1;
    state_ = 0;
    return true;
}

}  // namespace vordo
