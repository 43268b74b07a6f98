#include "transport/host_lookup.h"

#include <netdb.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "base/memory.h"
#include "transport/tls_link.h"

// getaddrinfo_a runs the lookup on a thread of the C library's own, so that
// a lookup given up at its deadline runs on with no function of this
// library: nothing of ours outlives an unload. Its request is ours, though,
// and the C library writes its result there until it lets go of it; a
// request given up waits on a list until then.
namespace vordo {

namespace {

struct Lookup : Allocated {
    gaicb request = {};
    addrinfo hints = {};
    char name[NI_MAXHOST + 1] = {};
    Lookup* next = nullptr;
};

// Constant-initialised and trivially destroyed: still there for the unload
// step, whatever static destructors ran before it.
std::mutex abandonedMutex;
Lookup* abandoned = nullptr;

// Frees the lookup once the C library holds it no longer (never queued,
// taken off its queue, or ended and dequeued, all decided under its own
// lock); else false, and the lookup is still the C library's.
bool FreeIfReleased(Lookup* lookup) {
    if (gai_cancel(&lookup->request) == EAI_NOTCANCELED)
        return false;
    if (lookup->request.ar_result)
        freeaddrinfo(lookup->request.ar_result);
    delete lookup;
    return true;
}

void FreeReleased() {
    std::lock_guard<std::mutex> hold(abandonedMutex);
    for (Lookup** at = &abandoned; *at;) {
        Lookup* lookup = *at;
        Lookup* next = lookup->next;
        if (FreeIfReleased(lookup))
            *at = next;
        else
            at = &lookup->next;
    }
}

void Abandon(Lookup* lookup) {
    if (FreeIfReleased(lookup))
        return;
    std::lock_guard<std::mutex> hold(abandonedMutex);
    lookup->next = abandoned;
    abandoned = lookup;
}

}  // namespace

LookupOutcome LookUpHost(const char* name, int64_t deadline, in_addr& address, int& error) {
    FreeReleased();
    error = 0;
    size_t length = strlen(name);
    if (length > NI_MAXHOST) {
        error = EAI_NONAME;
        return LookupOutcome::kNotFound;
    }
    Lookup* lookup = new Lookup;
    if (!lookup)
        return LookupOutcome::kNoMemory;
    memcpy(lookup->name, name, length + 1);
    lookup->hints.ai_family = AF_INET;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->request.ar_name = lookup->name;
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[1] = {&lookup->request};
    sigevent none = {};
    none.sigev_notify = SIGEV_NONE;
    int started = getaddrinfo_a(GAI_NOWAIT, list, 1, &none);
    if (started != 0) {
        delete lookup;
        if (started == EAI_MEMORY || started == EAI_AGAIN)
            return LookupOutcome::kNoMemory;
        error = started;
        return LookupOutcome::kNotFound;
    }
    const gaicb* const waited[1] = {&lookup->request};
    while (gai_error(&lookup->request) == EAI_INPROGRESS) {
        if (deadline == 0) {
            gai_suspend(waited, 1, nullptr);
            continue;
        }
        int64_t left = deadline - MonotonicMilliseconds();
        if (left <= 0) {
            Abandon(lookup);
            return LookupOutcome::kTimedOut;
        }
        timespec wait = {static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
        gai_suspend(waited, 1, &wait);
    }
    int rc = gai_error(&lookup->request);
    const addrinfo* found = lookup->request.ar_result;
    LookupOutcome outcome = LookupOutcome::kFound;
    if (rc != 0 || !found) {
        error = rc != 0 ? rc : EAI_NONAME;
        outcome = LookupOutcome::kNotFound;
    } else {
        address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    }
    // Ended, and dequeued by the C library an instant later: waited for a
    // little, so that a lookup that ended leaves nothing behind.
    for (int i = 0; i < 1000; ++i) {
        if (FreeIfReleased(lookup))
            return outcome;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    Abandon(lookup);
    return outcome;
}

void ReleaseHostLookups() {
    // One still running is left to the C library: its few hundred bytes are
    // worth less than an unload that waits for a silent name server.
    FreeReleased();
}

}  // namespace vordo
