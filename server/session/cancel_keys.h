// The cancel keys of the connected sessions: a cancel connection that
// holds a session's key finds that session's running request. Its lock
// only finds the request; the cancel itself runs after it is let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/running_request.h"
#include "wire/extensions.h"

namespace vordad {

class CancelKeys {
public:
    // A new key for the session's request, its digits into hexKey; false
    // when the system's random source fails (the session then offers no
    // key).
    bool Add(uint64_t session, std::shared_ptr<RunningRequest> request, std::string& hexKey);
    void Remove(const RunningRequest* request);
    // The request of the session whose key digits is, and that session's
    // number; null when it is no session's key.
    std::shared_ptr<RunningRequest> Find(const std::string& digits, uint64_t& session);
    // The requests of every session with a key.
    std::vector<std::shared_ptr<RunningRequest>> All();

private:
    struct Keyed {
        uint8_t key[vordo::kCancelKeyBytes];
        uint64_t session;
        std::shared_ptr<RunningRequest> request;
    };

    std::mutex mutex_;
    std::vector<Keyed> sessions_;
};

// Equal in time independent of where the bytes differ.
bool SameKey(const uint8_t* a, const uint8_t* b, size_t length);

}  // namespace vordad
