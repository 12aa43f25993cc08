/*
 * Hands out fixed-size cells: allocate first reuses a released cell from the free list, then takes
 * the next unused cell of the newest block, and only when that block is full mallocs another one.
 * Each block begins with a header linking it to the previous block, followed by its cells on
 * 128-byte boundaries. release pushes a cell back onto the free list. The destructor frees the
 * blocks by walking those links.
 */
#include "vegetation/cell_storage.h"

#include <cstdint>
#include <cstdlib>

namespace {
std::size_t round_up(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }
}  // namespace

// A cell is at least one free_cell pointer, rounded up to 128: for example, 40 bytes becomes 128
// and 130 becomes 256.
cell_storage::cell_storage(std::size_t cell_size, int cells_per_block)
    : m_cell_size(round_up(cell_size < sizeof(free_cell) ? sizeof(free_cell) : cell_size, k_alignment)),
      m_cells_per_block(cells_per_block > 0 ? cells_per_block : 1),
      m_blocks(nullptr),
      m_next(nullptr),
      m_free(nullptr) {}

cell_storage::~cell_storage() {
    while (m_blocks) {
        block_header* previous = m_blocks->previous;
        std::free(m_blocks);
        m_blocks = previous;
    }
}

void* cell_storage::allocate() {
    // Released cells are reused last in, first out, before any fresh cell is taken.
    if (m_free) {
        free_cell* cell = m_free;
        m_free = cell->next;
        return cell;
    }
    // A new block is needed when there is no block yet or the newest one has no room for one more
    // cell.
    if (!m_blocks || m_next + m_cell_size > m_blocks->end) {
        // Room for the header and for moving the first cell to a boundary.
        const std::size_t cells = m_cell_size * m_cells_per_block;
        char* memory = static_cast<char*>(std::malloc(sizeof(block_header) + k_alignment + cells));
        if (!memory) return nullptr;
        block_header* b = reinterpret_cast<block_header*>(memory);
        const std::uintptr_t after_header = reinterpret_cast<std::uintptr_t>(memory + sizeof(block_header));
        // Rounding up moves the first cell at most 127 bytes past the header, which the extra
        // k_alignment bytes cover.
        m_next = reinterpret_cast<char*>(round_up(after_header, k_alignment));
        b->previous = m_blocks;
        b->end = m_next + cells;
        m_blocks = b;
    }
    void* cell = m_next;
    m_next += m_cell_size;
    return cell;
}

void cell_storage::release(void* cell) {
    if (!cell) return;
    free_cell* f = static_cast<free_cell*>(cell);
    f->next = m_free;
    m_free = f;
}

bool cell_storage::owns(const void* p) const {
    const char* c = static_cast<const char*>(p);
    // The range starts at the header, so addresses in the header or in the alignment padding also
    // count as owned.
    for (const block_header* b = m_blocks; b; b = b->previous)
        if (c >= reinterpret_cast<const char*>(b) && c < b->end) return true;
    return false;
}
