// CQLList: the intrusive, owning, doubly linked list with one built-in cursor
// that holds every handle object, record, element and binding of the driver.
#pragma once

#include <cstdint>

#include "base/memory.h"

namespace vordo {

class CQLList;

class CQLListItem : public Allocated {
public:
    CQLListItem() = default;
    CQLListItem(const CQLListItem&) = delete;
    CQLListItem& operator=(const CQLListItem&) = delete;
    virtual ~CQLListItem() = default;

    CQLListItem* prev = nullptr;
    CQLListItem* next = nullptr;
    CQLList* owner = nullptr;
};

// Result of GetItem when the item is a member.
constexpr int CQL_SUCCESS = 1;

class CQLList {
public:
    CQLList() = default;
    CQLList(const CQLList&) = delete;
    CQLList& operator=(const CQLList&) = delete;
    virtual ~CQLList();

    void Append(CQLListItem* item);
    void InsertBefore(CQLListItem* member, CQLListItem* item);
    CQLListItem* Remove(CQLListItem* item);
    void RemoveAndDelete(CQLListItem* item);
    CQLListItem* First();
    CQLListItem* Next();
    CQLListItem* Last();
    CQLListItem* ItemAt(uint16_t index);
    int GetItem(CQLListItem* item, uint16_t* position = nullptr);
    void DeleteAll();

    // Membership test that leaves the cursor alone, for the registry.
    bool Contains(const CQLListItem* item) const { return item && item->owner == this; }

    CQLListItem* Head() const { return head_; }
    CQLListItem* Tail() const { return tail_; }
    CQLListItem* Cursor() const { return cursor_; }
    uint32_t Count() const { return count_; }
    // Bumped by every change of membership: a position remembered with it
    // is still good while it is unchanged.
    uint64_t Changes() const { return changes_; }

private:
    CQLListItem* head_ = nullptr;
    CQLListItem* tail_ = nullptr;
    CQLListItem* cursor_ = nullptr;
    uint32_t count_ = 0;
    uint64_t changes_ = 0;
};

// A list whose members are all of one class; adds typed access only.
template <class T>
class TypedList : public CQLList {
public:
    T* First() { return static_cast<T*>(CQLList::First()); }
    T* Next() { return static_cast<T*>(CQLList::Next()); }
    T* Last() { return static_cast<T*>(CQLList::Last()); }
    T* ItemAt(uint16_t index) { return static_cast<T*>(CQLList::ItemAt(index)); }
    T* Head() const { return static_cast<T*>(CQLList::Head()); }
    T* Tail() const { return static_cast<T*>(CQLList::Tail()); }
    static T* NextOf(const T* item) { return static_cast<T*>(item->next); }
};

}  // namespace vordo
