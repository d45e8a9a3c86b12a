#include "platform/vec/vec_sort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace sonavix::vec {

namespace {

// Strict weak orders that keep NaN out of the comparisons std::sort relies on.
struct Ascend {
    bool operator()(float a, float b) const { return a < b || (std::isnan(b) && !std::isnan(a)); }
    bool operator()(std::int16_t a, std::int16_t b) const { return a < b; }
};
struct Descend {
    bool operator()(float a, float b) const { return a > b || (std::isnan(b) && !std::isnan(a)); }
    bool operator()(std::int16_t a, std::int16_t b) const { return a > b; }
};

template <class T, class Order>
void sort_index(T* data, int n, int* idx, Order order)
{
    std::vector<T> sorted(static_cast<std::size_t>(n)); // may throw before anything changes
    std::iota(idx, idx + n, 0);
    std::stable_sort(idx, idx + n, [&](int a, int b) { return order(data[a], data[b]); });
    for (int i = 0; i < n; ++i)
        sorted[static_cast<std::size_t>(i)] = data[idx[i]];
    std::copy(sorted.begin(), sorted.end(), data);
}

} // namespace

void sort_ascend(float* data, int n)
{
    std::sort(data, data + n, Ascend{});
}

void sort_descend(float* data, int n)
{
    std::sort(data, data + n, Descend{});
}

void sort_ascend(std::int16_t* data, int n)
{
    std::sort(data, data + n, Ascend{});
}

void sort_descend(std::int16_t* data, int n)
{
    std::sort(data, data + n, Descend{});
}

void sort_index_ascend(float* data, int n, int* idx)
{
    sort_index(data, n, idx, Ascend{});
}

void sort_index_descend(float* data, int n, int* idx)
{
    sort_index(data, n, idx, Descend{});
}

void sort_index_ascend(std::int16_t* data, int n, int* idx)
{
    sort_index(data, n, idx, Ascend{});
}

void sort_index_descend(std::int16_t* data, int n, int* idx)
{
    sort_index(data, n, idx, Descend{});
}

} // namespace sonavix::vec
