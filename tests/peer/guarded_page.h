// A readable page followed by an unreadable one: a value placed at the very
// end of the first page makes any read past it a SIGSEGV, in every build.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vpeer {

class GuardedPage {
public:
    GuardedPage() {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* area = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return;
        base_ = static_cast<uint8_t*>(area);
        memset(base_, 'x', page_);
        if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
            munmap(base_, 2 * page_);
            base_ = nullptr;
        }
    }
    ~GuardedPage() {
        if (base_)
            munmap(base_, 2 * page_);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool Ready() const { return base_ != nullptr; }
    // Copies size bytes so that they end where the readable page ends.
    void* PlaceAtEnd(const void* value, size_t size) {
        uint8_t* at = base_ + page_ - size;
        memcpy(at, value, size);
        return at;
    }

private:
    size_t page_ = 0;
    uint8_t* base_ = nullptr;
};

}  // namespace vpeer
