#pragma once
// Counts the heap allocations of the running test between start and stop (all threads).
namespace alloc_count {
void start();
long stop(); // the allocations since start
} // namespace alloc_count
