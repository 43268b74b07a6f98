/*
 * Links items into a chain through their own prev and next pointers and deletes whatever is still
 * linked when the list dies. Append and InsertBefore take an item over, and Remove hands it back
 * to the caller. First, Next, Last, ItemAt and GetItem share one cursor, so a lookup inside a
 * First/Next loop moves that loop too.
 */
#include "base/list.h"

#include <cassert>

namespace vordo {

CQLList::~CQLList() { DeleteAll(); }

// The item must not be in a list already: its old links are overwritten, not undone.
void CQLList::Append(CQLListItem* item) {
    item->prev = tail_;
    item->next = nullptr;
    if (tail_)
        tail_->next = item;
    else
        head_ = item;
    tail_ = item;
    item->owner = this;
    ++count_;
    ++changes_;
    cursor_ = item;
}

void CQLList::InsertBefore(CQLListItem* member, CQLListItem* item) {
    item->next = member;
    item->prev = member->prev;
    if (member->prev)
        member->prev->next = item;
    else
        head_ = item;
    member->prev = item;
    item->owner = this;
    ++count_;
    ++changes_;
    // The cursor rests on member, so Next() goes on behind it and skips the new item.
    cursor_ = member;
}

CQLListItem* CQLList::Remove(CQLListItem* item) {
    assert(GetItem(item) == CQL_SUCCESS && "GetItem(item) == CQL_SUCCESS");
    if (item->prev)
        item->prev->next = item->next;
    else
        head_ = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        tail_ = item->prev;
    --count_;
    ++changes_;
    // A cursor left here would dangle once the caller deletes the item; from null, Next() stays
    // null.
    if (cursor_ == item)
        cursor_ = nullptr;
    item->prev = item->next = nullptr;
    item->owner = nullptr;
    return item;
}

void CQLList::RemoveAndDelete(CQLListItem* item) { delete Remove(item); }

CQLListItem* CQLList::First() { return cursor_ = head_; }

CQLListItem* CQLList::Next() {
    if (cursor_)
        cursor_ = cursor_->next;
    return cursor_;
}

CQLListItem* CQLList::Last() { return cursor_ = tail_; }

CQLListItem* CQLList::ItemAt(uint16_t index) {
    CQLListItem* item = head_;
    for (uint16_t i = 0; item && i < index; ++i)
        item = item->next;
    // An index past the end returns null and leaves the cursor where it was.
    if (item)
        cursor_ = item;
    return item;
}

int CQLList::GetItem(CQLListItem* item, uint16_t* position) {
    uint16_t pos = 0;
    for (CQLListItem* p = head_; p; p = p->next, ++pos) {
        if (p == item) {
            cursor_ = item;
            if (position)
                *position = pos;
            return CQL_SUCCESS;
        }
    }
    return 0;
}

void CQLList::DeleteAll() {
    CQLListItem* item = head_;
    // The list is already empty before the first destructor runs, so a destructor that looks at it
    // meets no half-deleted chain.
    head_ = tail_ = cursor_ = nullptr;
    count_ = 0;
    ++changes_;
    while (item) {
        CQLListItem* next = item->next;
        item->prev = item->next = nullptr;
        item->owner = nullptr;
        delete item;
        item = next;
    }
}

}  // namespace vordo
