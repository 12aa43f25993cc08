/*
 * Replaces the global array and nothrow allocation functions so a test can make nothrow
 * allocations fail, through a scope object that sets a shared flag, and can ask whether a pointer
 * went through delete[]. Released pointers go into a ring of the last 512, which forget_releases
 * empties; the sized and nothrow delete[] forms pass through the plain one, so every form is
 * recorded.
 */
#include "allocation_hook.h"

#include <cstddef>
#include <new>

// Every replacement forwards to the ordinary scalar operator new and delete,
// as the library's own array forms do, so allocation and release stay paired
// for the sanitizers.

namespace {

bool g_fail_nothrow = false;

// A ring of released pointers: g_released_next is the slot written next and wraps at 512, while
// g_released_count stops at 512, so once the ring is full each new release overwrites the oldest.
constexpr int k_remembered = 512;
const void* g_released[k_remembered];
int g_released_next = 0;
int g_released_count = 0;

void* allocate_or_null(std::size_t n) noexcept {
    if (g_fail_nothrow) return nullptr;
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

namespace allocation_hook {

nothrow_failure::nothrow_failure() { g_fail_nothrow = true; }
nothrow_failure::~nothrow_failure() { g_fail_nothrow = false; }

void forget_releases() {
    g_released_next = 0;
    g_released_count = 0;
}

bool was_released(const void* p) {
    for (int i = 0; i < g_released_count; ++i)
        if (g_released[i] == p) return true;
    return false;
}

}  // namespace allocation_hook

void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }

void operator delete[](void* p) noexcept {
    if (p) {
        g_released[g_released_next] = p;
        g_released_next = (g_released_next + 1) % k_remembered;
        if (g_released_count < k_remembered) ++g_released_count;
    }
    ::operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete[](p); }
