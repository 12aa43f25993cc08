// Block storage for tree instances: cells side by side, aligned, reused.
#include "vegetation/cell_storage.h"
#include "vegetation/model_instance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The pointer as an integer, so alignment and the distance between cells can be checked with % and
// +.
std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(CellStorage, CellsFollowEachOtherOnBoundariesAndSpillIntoNewBlocks) {
    // Seven cells at three to a block make blocks of 3, 3 and 1: cells 0-2, then 3-5, then 6.
    cell_storage storage(100, 3);  // 100 bytes: cells of 128
    std::vector<void*> cells;
    for (int i = 0; i < 7; ++i) cells.push_back(storage.allocate());
    for (void* c : cells) {
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(0u, address(c) % cell_storage::k_alignment);
        EXPECT_TRUE(storage.owns(c));
    }
    // Within a block of three, each cell directly follows the previous one.
    EXPECT_EQ(address(cells[0]) + 128, address(cells[1]));
    EXPECT_EQ(address(cells[1]) + 128, address(cells[2]));
    // Cells 2 and 3 lie in different blocks, so no distance is checked between them.
    EXPECT_EQ(address(cells[3]) + 128, address(cells[4]));
    int outside = 0;
    // A stack variable was never handed out, so owns must reject it.
    EXPECT_FALSE(storage.owns(&outside));
}

TEST(CellStorage, ReleasedCellsAreHandedOutAgainNewestFirst) {
    cell_storage storage(sizeof(double), 4);
    void* a = storage.allocate();
    void* b = storage.allocate();
    storage.release(a);
    storage.release(b);
    // Released cells come back in reverse order of release, so b, released last, comes back first.
    EXPECT_EQ(b, storage.allocate());
    EXPECT_EQ(a, storage.allocate());
    storage.release(nullptr);  // no effect
    // Both released cells have been taken back, so the next cell must be a fresh one, not a again.
    EXPECT_NE(a, storage.allocate());
}

TEST(CellStorage, InstancesComeFromAlignedCellsThatAreReused) {
    std::vector<model_instance*> trees;
    for (int i = 0; i < 4; ++i) trees.push_back(new model_instance());
    for (model_instance* t : trees) {
        EXPECT_EQ(0u, address(t) % cell_storage::k_alignment);
        EXPECT_EQ(0.0f, t->m_radius);  // constructed as usual
    }
    model_instance* last = trees.back();
    delete last;
    trees.pop_back();
    model_instance* again = new model_instance();
    // The cell freed by delete is the first one that new hands out again.
    EXPECT_EQ(last, again);
    trees.push_back(again);
    for (model_instance* t : trees) delete t;
}

}  // namespace
