#pragma once
#include <cstddef>

// Storage for many objects of one size, handed out from large blocks, so that
// objects made one after another lie side by side in memory (the frame's
// culling loop then walks the trees' positions in address order instead of
// across the whole heap). Released cells are reused; blocks are kept until
// the process ends and stay linked from the storage, so they are never lost.
//
// Cells start on a 128-byte boundary and are a multiple of 128 bytes long:
// members within the first 128 bytes of an object then lie in one aligned
// pair of cache lines, which the processor fetches together.
class cell_storage {
public:
    static constexpr std::size_t k_alignment = 128;

    cell_storage(std::size_t cell_size, int cells_per_block);
    // Frees every block: no cell may be used afterwards.
    ~cell_storage();
    cell_storage(const cell_storage&) = delete;
    cell_storage& operator=(const cell_storage&) = delete;

    // A cell of cell_size bytes, aligned for any object; null when no block
    // can be allocated.
    void* allocate();
    // Gives back a cell from allocate.
    void release(void* cell);
    // True when p lies in one of the blocks.
    bool owns(const void* p) const;

private:
    struct block_header {
        block_header* previous;
        char* end;
    };
    struct free_cell {
        free_cell* next;
    };

    std::size_t m_cell_size;
    int m_cells_per_block;
    block_header* m_blocks;  // newest first
    char* m_next;            // first unused cell of the newest block
    free_cell* m_free;
};
