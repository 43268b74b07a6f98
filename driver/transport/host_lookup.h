// The IPv4 address of a host name, looked up so that the lookup gives up at
// a deadline: a name server that never answers cannot hold a connect past
// its login timeout.
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace vordo {

enum class LookupOutcome : uint8_t {
    kFound,     // address holds the name's first IPv4 address
    kNotFound,  // the resolver's answer: error holds its getaddrinfo code
    kTimedOut,  // the deadline passed first
    kNoMemory,  // the lookup could not be started
};

// deadline: monotonic milliseconds (MonotonicMilliseconds, tls_link.h), 0
// for none. error is set with kNotFound (and errno for EAI_SYSTEM).
LookupOutcome LookUpHost(const char* name, int64_t deadline, in_addr& address, int& error);

// The library's unload step: frees what the lookups given up held, of those
// that have ended since.
void ReleaseHostLookups();

}  // namespace vordo
