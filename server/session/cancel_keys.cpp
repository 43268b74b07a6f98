#include "session/cancel_keys.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vordad {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The system's CSPRNG; false when it cannot give the bytes.
bool RandomBytes(uint8_t* out, size_t length) {
    size_t got = 0;
    while (got < length) {
        ssize_t n = getrandom(out + got, length - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

bool SameKey(const uint8_t* a, const uint8_t* b, size_t length) {
    uint8_t difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

bool CancelKeys::Add(uint64_t session, std::shared_ptr<RunningRequest> request, std::string& hexKey) {
    Keyed keyed{{}, session, std::move(request)};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A key is never another session's: drawn again on the (never seen)
        // chance that it is.
        bool unique = false;
        while (!unique) {
            if (!RandomBytes(keyed.key, sizeof keyed.key))
                return false;
            unique = std::none_of(sessions_.begin(), sessions_.end(),
                                  [&](const Keyed& k) { return memcmp(k.key, keyed.key, sizeof keyed.key) == 0; });
        }
        sessions_.push_back(keyed);
    }
    hexKey.clear();
    for (uint8_t b : keyed.key) {
        hexKey += kHexDigits[b >> 4];
        hexKey += kHexDigits[b & 15];
    }
    memset(keyed.key, 0, sizeof keyed.key);
    return true;
}

void CancelKeys::Remove(const RunningRequest* request) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.erase(
        std::remove_if(sessions_.begin(), sessions_.end(), [&](const Keyed& k) { return k.request.get() == request; }),
        sessions_.end());
}

std::shared_ptr<RunningRequest> CancelKeys::Find(const std::string& digits, uint64_t& session) {
    uint8_t key[vordo::kCancelKeyBytes];
    bool wellFormed = digits.size() == vordo::kCancelKeyDigits;
    for (size_t i = 0; wellFormed && i < sizeof key; ++i) {
        int high = HexValue(digits[2 * i]), low = HexValue(digits[2 * i + 1]);
        wellFormed = high >= 0 && low >= 0;
        key[i] = static_cast<uint8_t>(wellFormed ? high * 16 + low : 0);
    }
    if (!wellFormed)
        return nullptr;
    std::shared_ptr<RunningRequest> found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every key is compared whole, so the time taken tells nothing of
        // how near a guess came.
        for (const Keyed& k : sessions_)
            if (SameKey(k.key, key, sizeof key)) {
                found = k.request;
                session = k.session;
            }
    }
    memset(key, 0, sizeof key);
    return found;
}

std::vector<std::shared_ptr<RunningRequest>> CancelKeys::All() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<RunningRequest>> all;
    all.reserve(sessions_.size());
    for (const Keyed& k : sessions_)
        all.push_back(k.request);
    return all;
}

}  // namespace vordad
