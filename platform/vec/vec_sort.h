#pragma once
// In-place sorts of float and 16-bit vectors. NaN elements go to the end in both orders.
// The index sorts are stable: equal elements keep their order, and idx[n] receives the index
// the element now at n had before sorting. They allocate a copy of the data and throw
// std::bad_alloc when it cannot be had; the data is then left unchanged.

#include <cstdint>

namespace sonavix::vec {

void sort_ascend(float* data, int n);
void sort_descend(float* data, int n);
void sort_ascend(std::int16_t* data, int n);
void sort_descend(std::int16_t* data, int n);

void sort_index_ascend(float* data, int n, int* idx);
void sort_index_descend(float* data, int n, int* idx);
void sort_index_ascend(std::int16_t* data, int n, int* idx);
void sort_index_descend(std::int16_t* data, int n, int* idx);

} // namespace sonavix::vec
