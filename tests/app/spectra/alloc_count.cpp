/*
 * Replaces the plain global new and delete with malloc and free; each such new goes through take,
 * which adds to an atomic counter while counting is set.
 */
#include "tests/app/spectra/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<long> count{0};

void* take(std::size_t n)
{
    if (counting.load(std::memory_order_relaxed))
        count.fetch_add(1, std::memory_order_relaxed);
    // malloc may answer a request of 0 bytes with null, which would be taken for failure here.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void alloc_count::start()
{
    count = 0;
    counting = true;
}

long alloc_count::stop()
{
    counting = false;
    return count.load();
}

void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
