// The Server key's list of hosts, "a,b:5481,c": each host with its own
// port or service after ":", else the data source's Service. Blanks around
// an entry or its parts are no part of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/server_list_size.h"

namespace vordo {

constexpr size_t kServiceSize = 32;  // 31 characters and the terminator
// Every entry holds at least one character and a comma.
constexpr int kMaxServers = static_cast<int>(kMaxServerList / 2 + 1);

// One host to try, as the transport takes it, and as the user wrote it.
struct ServerAddress {
    char host[kMaxServerList + 1];
    char service[kServiceSize];
    char shown[kMaxServerList + 1];  // "host" or "host:service"
};

enum class ServerListError { kNone, kTooLong, kEmptyEntry, kBadService };

class ServerList {
public:
    // Reads text (kept by pointer: it must outlive the list).
    ServerListError Parse(const char* text);
    int Count() const { return count_; }
    // Entry index with defaultService where it names none.
    void Address(int index, const char* defaultService, ServerAddress& out) const;

private:
    struct Entry {
        uint16_t hostAt, hostLength;
        uint16_t serviceAt, serviceLength;  // length 0: the default
    };
    const char* text_ = "";
    Entry entries_[kMaxServers];
    int count_ = 0;
};

// order[0..n) becomes a uniformly random permutation of 0..n-1, from one
// generator of the process seeded once.
void ShuffleServerOrder(int* order, int n);

}  // namespace vordo
