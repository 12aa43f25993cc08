/*
 * Counts heap bytes in use and the peak since start() by seeing every allocation and release.
 * Under AddressSanitizer it uses the sanitizer's malloc and free hooks. Otherwise it replaces the
 * C allocation functions and forwards each call to glibc's __libc_ entry points. Sizes are the
 * allocator's usable sizes, so counts can exceed what was requested, but each block is added and
 * removed by the same measure. start() sets the base and the peak to the current count, and
 * peak_growth() reports how far the peak rose above that base.
 */
#include "heap_meter.h"

#include <atomic>
#include <cstdlib>

#include <malloc.h>

namespace {

// Running total of bytes, the highest total since start(), and the total at start().
std::atomic<long long> g_in_use{0};
std::atomic<long long> g_peak{0};
std::atomic<long long> g_base{0};

void add(long long bytes) {
    const long long now = g_in_use.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = g_peak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak. The loop ends once this thread's total is no
    // longer above the stored peak, so concurrent raises keep the largest, and spurious failures
    // simply retry.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Releases only lower the running total; the peak is never lowered.
void remove(long long bytes) { g_in_use.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc; it reports every allocation to these hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);

namespace {
void on_malloc(const volatile void*, size_t size) { add(static_cast<long long>(size)); }
// The free hook gives no size, so the block's size is looked up from its pointer.
void on_free(const volatile void* p) { remove(static_cast<long long>(__sanitizer_get_allocated_size(p))); }
// Initialising this namespace-scope constant installs the hooks during static initialisation,
// before main runs.
const int g_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace
#else
// The C library's allocator under its internal names; these replacements
// count what passes through and hand everything on.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

static void* counted(void* p) {
    // A failed allocation returns null and counts nothing.
    if (p) add(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void* malloc(size_t n) { return counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void* memalign(size_t alignment, size_t n) { return counted(__libc_memalign(alignment, n)); }
void* aligned_alloc(size_t alignment, size_t n) { return counted(__libc_memalign(alignment, n)); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = counted(__libc_memalign(alignment, n));
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* realloc(void* p, size_t n) {
    // realloc of null is a plain allocation, with nothing to subtract.
    const long long before = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, n);
    // The old block is subtracted only when it is gone: either realloc succeeded, or n was 0. When
    // realloc fails, the old block stays allocated and stays counted.
    if (q || n == 0) remove(before);
    return counted(q);
}
void free(void* p) {
    if (p) remove(static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
}
#endif

namespace heap_meter {

// Total bytes currently counted, measured by usable size.
long long in_use() { return g_in_use.load(); }

// Resetting the peak to the current count keeps earlier peaks out of the measurement.
void start() {
    const long long now = g_in_use.load();
    g_base.store(now);
    g_peak.store(now);
}

// For example, if 1000 bytes are in use at start() and the total later reaches 1500, the result is
// 500, even if it has since fallen back.
long long peak_growth() { return g_peak.load() - g_base.load(); }

}  // namespace heap_meter
