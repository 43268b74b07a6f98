// A scripted peer that answers every request like a small server, from
// replies built before a run: building them uses the driver's own codec,
// whose allocations must not count while a failure is armed. It can cut the
// connection inside any one reply.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "peer/scripted_peer.h"

namespace vrel {

// Which reply to damage and how: reply 0 is the answer to the login block,
// reply k the answer to the k-th request of the connection.
struct Cut {
    // kHandshake: the TLS handshake stops after offset bytes of the
    // server's part of it (reply is not used).
    enum Kind { kNone, kPartial, kReset, kHandshake } kind = kNone;
    size_t reply = 0;
    size_t offset = 0;  // bytes of the reply sent before the close
};

class FakeServer {
public:
    FakeServer();

    std::string Service() const { return peer_.Service(); }

    // Arms the cut for the next connection and starts counting its replies;
    // false when the previous connection is still open after a while. With
    // tls the connection speaks TLS with the test certificate for
    // 127.0.0.1 (tests/support/tls_certificates.h).
    bool Prepare(const Cut& cut, bool tls = false);
    // The bytes of the server's part of the last TLS handshake.
    size_t HandshakeBytes() const { return peer_.HandshakeBytes(); }
    // Replies sent (or cut) since Prepare, the login answer included, and
    // the bytes of reply k as the undamaged server sends it.
    size_t Replies() const { return replies_.load(); }
    std::string ReplyBytes(size_t k) const;

    // Rows the fake result set holds before the fetch answers 100.
    static constexpr int kRows = 2;
    static constexpr const char* kLongValue = "a value long enough to be read in several pieces";
    // A parameter value holding it fails its set, in a batch or alone.
    static constexpr const char* kFailMark = "FAIL";
    // The length of the long answer of SQLNativeSql: past the wide call's
    // first room of 4096 bytes.
    static constexpr size_t kLongNative = 4100;
    // The most sets of a batch request it answers.
    static constexpr size_t kMaxSets = 4;

private:
    vpeer::Action Answer(const vpeer::Frame& frame);
    std::string Normal(const vpeer::Frame& frame);
    vpeer::Action Damage(size_t index, const std::string& bytes);

    vpeer::ScriptedPeer peer_;
    std::map<std::string, std::string> built_;  // reply name -> frame bytes
    std::atomic<size_t> replies_{0};
    mutable std::mutex mutex_;
    Cut cut_;
    bool tls_ = false;
    int rowsSent_ = 0;
    bool broken_ = false;  // the cursor's table fails after its first row
    uint32_t nextId_ = 1;
    std::map<size_t, std::string> sent_;  // reply index -> undamaged bytes
};

}  // namespace vrel
