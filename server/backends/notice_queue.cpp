/*
 * Collects notices in order of arrival up to a fixed number and merely counts the later ones,
 * until Clear resets both.
 */
#include "backends/notice_queue.h"

#include <cstring>

#include "wire/reply_trailer.h"

namespace vordad {

namespace {

// The longest prefix of text within limit bytes that ends on a whole UTF-8
// character.
size_t CutAt(const std::string& text, size_t limit) {
    if (text.size() <= limit)
        return text.size();
    size_t n = limit;
    // Bytes of the form 10xxxxxx continue a character. With limit 4 and "abcé", text[4] is such a
    // byte, so n drops to 3 and the é goes whole.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

bool Warning(const char* sqlstate) {
    return sqlstate && strlen(sqlstate) == 5 && sqlstate[0] == '0' && sqlstate[1] == '1';
}

}  // namespace

void NoticeQueue::Add(const char* sqlstate, const std::string& text) {
    if (kept_.size() >= vordo::kNoticesPerReply) {
        ++dropped_;
        return;
    }
    Notice notice;
    // A null state also becomes 01000.
    notice.sqlstate = Warning(sqlstate) ? sqlstate : "01000";
    notice.text.assign(text, 0, CutAt(text, vordo::kNoticeTextBytes));
    kept_.push_back(std::move(notice));
}

void NoticeQueue::Clear() {
    kept_.clear();
    dropped_ = 0;
}

}  // namespace vordad
