/*
 * Splits a comma-separated server string into entries and hands them out one at a time. Parse
 * stores offsets into the caller's text and copies nothing, so that text must stay unchanged while
 * Address is in use; Address then copies one entry into fixed buffers. ShuffleServerOrder is
 * independent of the list and works on an array of indexes.
 */
#include "transport/server_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

namespace vordo {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// [at, end) without its blanks at either side.
void Trim(const char* text, size_t& at, size_t& end) {
    while (at < end && Blank(text[at]))
        ++at;
    while (end > at && Blank(text[end - 1]))
        --end;
}

// Cuts silently to size - 1 characters; size must be at least 1, since size - 1 would wrap at 0.
void CopyPart(const char* text, size_t at, size_t length, char* out, size_t size) {
    size_t n = length < size - 1 ? length : size - 1;
    memcpy(out, text + at, n);
    out[n] = '\0';
}

}  // namespace

ServerListError ServerList::Parse(const char* text) {
    text_ = text ? text : "";
    count_ = 0;
    size_t length = strlen(text_);
    if (length > kMaxServerList)
        return ServerListError::kTooLong;
    // The test is <= so that a trailing comma yields one more, empty entry: "a," has length 2,
    // reaches at = 2 and ends in kEmptyEntry, as empty text does. For "a,b:5481,c" at takes 0, 2
    // and 9, then 11 ends the loop.
    for (size_t at = 0; at <= length;) {
        const char* comma = static_cast<const char*>(memchr(text_ + at, ',', length - at));
        size_t end = comma ? static_cast<size_t>(comma - text_) : length;
        size_t next = end + 1;
        Trim(text_, at, end);
        const char* colon = static_cast<const char*>(memchr(text_ + at, ':', end - at));
        size_t hostEnd = colon ? static_cast<size_t>(colon - text_) : end;
        size_t hostAt = at;
        Trim(text_, hostAt, hostEnd);
        // Tested before an entry is taken: one host character per entry is what keeps count_
        // within kMaxServers.
        if (hostEnd == hostAt)
            return ServerListError::kEmptyEntry;
        Entry& e = entries_[count_++];
        e.hostAt = static_cast<uint16_t>(hostAt);
        e.hostLength = static_cast<uint16_t>(hostEnd - hostAt);
        e.serviceAt = 0;
        e.serviceLength = 0;
        if (colon) {
            size_t serviceAt = static_cast<size_t>(colon - text_) + 1, serviceEnd = end;
            Trim(text_, serviceAt, serviceEnd);
            if (serviceEnd == serviceAt || serviceEnd - serviceAt >= kServiceSize)
                return ServerListError::kBadService;
            e.serviceAt = static_cast<uint16_t>(serviceAt);
            e.serviceLength = static_cast<uint16_t>(serviceEnd - serviceAt);
        }
        at = next;
    }
    return ServerListError::kNone;
}

void ServerList::Address(int index, const char* defaultService, ServerAddress& out) const {
    // index is not checked; it must lie in 0..Count()-1 after a successful Parse.
    const Entry& e = entries_[index];
    CopyPart(text_, e.hostAt, e.hostLength, out.host, sizeof out.host);
    if (e.serviceLength) {
        CopyPart(text_, e.serviceAt, e.serviceLength, out.service, sizeof out.service);
        // host, ":" and service fit: together they are no longer than the list.
        snprintf(out.shown, sizeof out.shown, "%s:%s", out.host, out.service);
    } else {
        CopyPart(defaultService ? defaultService : "", 0, strlen(defaultService ? defaultService : ""), out.service,
                 sizeof out.service);
        memcpy(out.shown, out.host, strlen(out.host) + 1);
    }
}

// Rearranges what order already holds, so the caller fills in 0..n-1 first. The mutex is needed
// because each shuffle advances the shared generator.
void ShuffleServerOrder(int* order, int n) {
    static std::mutex mutex;
    static std::mt19937_64 generator(
        std::random_device{}() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::lock_guard<std::mutex> lock(mutex);
    std::shuffle(order, order + n, generator);
}

}  // namespace vordo
