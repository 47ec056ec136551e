/*
 * Backs the replaced global new and delete with malloc and free; array news count once, through
 * the single form.
 */
#include "bench/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace bench {
std::atomic<std::uint64_t> allocations{0};
}

void* operator new(std::size_t n) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    // Zero bytes become one, since malloc(0) may return null and would throw here.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
