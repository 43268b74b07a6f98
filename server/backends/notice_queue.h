// The notices an engine raised while a request ran (PostgreSQL's NOTICE,
// WARNING, INFO), for the reply of a client that took notices/1: the first
// kNoticesPerReply of them, each text cut to kNoticeTextBytes, and the
// count of the rest, so that a flood of them costs a bounded reply and
// bounded memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vordad {

struct Notice {
    std::string sqlstate;
    std::string text;
};

class NoticeQueue {
public:
    // A warning's own SQLSTATE (class 01) stays; any other state (a
    // notice's 00000, or a warning raised under another class) is 01000.
    void Add(const char* sqlstate, const std::string& text);
    const std::vector<Notice>& Kept() const { return kept_; }
    uint64_t Dropped() const { return dropped_; }
    bool Empty() const { return kept_.empty() && dropped_ == 0; }
    void Clear();

private:
    std::vector<Notice> kept_;
    uint64_t dropped_ = 0;
};

}  // namespace vordad
