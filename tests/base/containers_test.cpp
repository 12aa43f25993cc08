/*
 * Tests dynamic_array's growth, swap-removal and pop, and list's bookkeeping of head, tail, count
 * and cursor through push and pop.
 */
#include "base/dynamic_array.h"
#include "base/list.h"

#include <gtest/gtest.h>

TEST(DynamicArray, GrowsToTwiceCapacityPlusTwo) {
    dynamic_array<int> a;
    int value = 0;
    std::vector<int> capacities;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(a.push(&value));
        if (capacities.empty() || capacities.back() != a.m_capacity) capacities.push_back(a.m_capacity);
    }
    // Each growth gives twice the capacity plus two: 0 to 2, 6, 14 and so on up to 4094, then
    // 8190, which is the first capacity to hold the 5000th push.
    EXPECT_EQ((std::vector<int>{2, 6, 14, 30, 62, 126, 254, 510, 1022, 2046, 4094, 8190}), capacities);
    EXPECT_EQ(5000, a.m_count);
}

TEST(DynamicArray, RemoveMovesTheLastElementIntoTheGap) {
    int v[4];
    struct {
        const char* name;
        std::vector<int*> before;
        int* removed;
        bool result;
        std::vector<int*> after;
    } cases[] = {
        {"first of three", {&v[0], &v[1], &v[2]}, &v[0], true, {&v[2], &v[1]}},
        {"last", {&v[0], &v[1], &v[2]}, &v[2], true, {&v[0], &v[1]}},
        {"absent", {&v[0], &v[1]}, &v[3], false, {&v[0], &v[1]}},
        {"first of two equal", {&v[1], &v[0], &v[1]}, &v[1], true, {&v[1], &v[0]}},
        {"only", {&v[0]}, &v[0], true, {}},
    };
    // Removal fills the gap with the last element, so order is not kept: removing v[0] from v0,
    // v1, v2 leaves v2, v1. Only the first equal pointer goes, an absent one returns false, and a
    // lone element leaves the array empty.
    for (const auto& c : cases) {
        dynamic_array<int> a;
        for (int* p : c.before) a.push(p);
        EXPECT_EQ(c.result, a.remove(c.removed)) << c.name;
        std::vector<int*> after(a.m_items, a.m_items + a.m_count);
        EXPECT_EQ(c.after, after) << c.name;
    }
}

TEST(DynamicArray, PopReturnsTheLastElementAndNullWhenEmpty) {
    dynamic_array<int> a;
    // Popping an empty array returns null and keeps the count at zero.
    EXPECT_EQ(nullptr, a.pop());
    EXPECT_EQ(0, a.m_count);
    int x, y;
    a.push(&x);
    a.push(&y);
    EXPECT_EQ(&y, a.pop());
    EXPECT_EQ(&x, a.pop());
    EXPECT_EQ(nullptr, a.pop());
    EXPECT_EQ(0, a.m_count);
}

TEST(List, PushAndPopKeepHeadTailAndCursor) {
    list<int> l;
    // Popping an empty list returns false, and clearing an empty list is allowed.
    EXPECT_FALSE(l.pop());
    l.clear();
    int a, b, c;
    ASSERT_TRUE(l.push(&a));
    EXPECT_EQ(l.m_head, l.m_tail);
    ASSERT_TRUE(l.push(&b));
    ASSERT_TRUE(l.push(&c));
    EXPECT_EQ(3, l.m_count);
    EXPECT_EQ(&a, l.m_head->value);
    EXPECT_EQ(&c, l.m_tail->value);
    // The cursor stays on the tail after pushes and after pops.
    EXPECT_EQ(l.m_tail, l.m_cursor);
    EXPECT_EQ(&b, l.m_tail->prev->value);
    ASSERT_TRUE(l.pop());
    EXPECT_EQ(&b, l.m_tail->value);
    EXPECT_EQ(nullptr, l.m_tail->next);
    EXPECT_EQ(l.m_tail, l.m_cursor);
    ASSERT_TRUE(l.pop());
    ASSERT_TRUE(l.pop());
    // Popping the last node leaves both head and tail null.
    EXPECT_EQ(nullptr, l.m_head);
    EXPECT_EQ(nullptr, l.m_tail);
    EXPECT_EQ(0, l.m_count);
    EXPECT_FALSE(l.pop());
}
