/*
 * Exercises a list that owns its members and carries one cursor, which First, Next, GetItem and
 * Remove all move or clear. The tests append heap items that count their own destruction, then
 * read back the order, the ends and the cursor. Appended items belong to the list, so a test
 * deletes only what it has taken out.
 */
#include <gtest/gtest.h>

#include "base/list.h"

using vordo::CQLList;
using vordo::CQLListItem;

namespace {

struct Counted : CQLListItem {
    explicit Counted(int* deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }
    int* deaths_;
};

TEST(CQLList, ItemAtOnEmptyAndPastTheEnd) {
    CQLList list;
    EXPECT_EQ(list.ItemAt(0), nullptr);
    int deaths = 0;
    auto* a = new Counted(&deaths);
    list.Append(a);
    list.First();
    EXPECT_EQ(list.ItemAt(1), nullptr);
    EXPECT_EQ(list.Cursor(), a) << "a failed ItemAt keeps the cursor";
}

TEST(CQLList, GetItemReportsPositionsAndMovesTheCursor) {
    CQLList list;
    int deaths = 0;
    CQLListItem* items[3];
    for (auto*& item : items) {
        item = new Counted(&deaths);
        list.Append(item);
    }
    for (uint16_t i = 0; i < 3; ++i) {
        // 99 is no position in a list of three, so a GetItem that left pos unwritten would fail
        // the check.
        uint16_t pos = 99;
        ASSERT_EQ(list.GetItem(items[i], &pos), vordo::CQL_SUCCESS);
        EXPECT_EQ(pos, i);
        EXPECT_EQ(list.Cursor(), items[i]);
    }
    // Never appended, so it can live on the stack; the list would delete a member.
    Counted stranger(&deaths);
    EXPECT_EQ(list.GetItem(&stranger), 0);
}

TEST(CQLList, RemovingTheCursorItemEndsTheIteration) {
    CQLList list;
    int deaths = 0;
    auto* a = new Counted(&deaths);
    auto* b = new Counted(&deaths);
    list.Append(a);
    list.Append(b);
    EXPECT_EQ(list.First(), a);
    list.Remove(a);
    EXPECT_EQ(list.Cursor(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(a->owner, nullptr);
    EXPECT_EQ(list.Head(), b);
    EXPECT_EQ(list.Count(), 1u);
    // Remove unlinks the item and clears its owner without deleting it, so the test deletes a
    // itself.
    delete a;
}

TEST(CQLList, InsertBeforeHeadAndMiddle) {
    CQLList list;
    int deaths = 0;
    auto* b = new Counted(&deaths);
    auto* d = new Counted(&deaths);
    list.Append(b);
    list.Append(d);
    auto* a = new Counted(&deaths);
    auto* c = new Counted(&deaths);
    list.InsertBefore(b, a);
    list.InsertBefore(d, c);
    EXPECT_EQ(list.Cursor(), d);
    CQLListItem* order[] = {a, b, c, d};
    int i = 0;
    for (CQLListItem* p = list.First(); p; p = list.Next())
        EXPECT_EQ(p, order[i++]);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(list.Tail(), d);
}

TEST(CQLList, DestroyingTheListDeletesEveryMember) {
    int deaths = 0;
    {
        CQLList list;
        for (int i = 0; i < 5; ++i)
            list.Append(new Counted(&deaths));
        // One death here and four at the end of the scope make five.
        list.RemoveAndDelete(list.Head());
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 5);
}

}  // namespace
