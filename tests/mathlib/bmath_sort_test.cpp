// Sorts: order, NaN placement and the stability of the index sorts.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <algorithm>
#include <numeric>

using namespace bmath_test;

namespace {

TEST(BMathSort, IndexSortsAreStable)
{
    struct Row {
        bool descend;
        std::vector<float> want;
        std::vector<int> want_idx;
    };
    const std::vector<float> data = {3, 1, 3, 2, 1};
    // The ones sit at 1 and 4 and the threes at 0 and 2. Equal values keep rising indices in both
    // directions, so the descending result is not the ascending one reversed, which would be {2,
    // 0, 3, 4, 1}.
    const Row rows[] = {{false, {1, 1, 2, 3, 3}, {1, 4, 3, 0, 2}}, {true, {3, 3, 2, 1, 1}, {0, 2, 3, 1, 4}}};
    for (const Row& r : rows) {
        std::vector<float> f = data;
        // The sorts work in place, so each row starts from fresh copies. The values are small
        // whole numbers and convert exactly.
        std::vector<short> s(data.begin(), data.end());
        std::vector<int> idx(5, -1), idx16(5, -1);
        ASSERT_EQ(r.descend ? BMath_SortIndexDescend(f.data(), 5, idx.data()) : BMath_SortIndexAscend(f.data(), 5, idx.data()), 0);
        ASSERT_EQ(r.descend ? BMath_SortIndexDescend_16s(s.data(), 5, idx16.data())
                            : BMath_SortIndexAscend_16s(s.data(), 5, idx16.data()),
                  0);
        EXPECT_EQ(f, r.want);
        EXPECT_EQ(idx, r.want_idx);
        EXPECT_EQ(std::vector<float>(s.begin(), s.end()), r.want);
        EXPECT_EQ(idx16, r.want_idx);
    }
}

TEST(BMathSort, MatchStableReferenceOnLongVectors)
{
    for (int n : kLengths) {
        SCOPED_TRACE("len " + std::to_string(n));
        // Few distinct values: many ties for the index sorts.
        const std::vector<short> s0 = shorts(n, -40, 40, 51);
        // Floats and shorts hold the same values, so one reference order serves both.
        const std::vector<float> f0(s0.begin(), s0.end());
        for (bool descend : {false, true}) {
            std::vector<int> order(static_cast<std::size_t>(n));
            // Sorting the indices with a stable sort gives the order that the index sorts must
            // return. The comparison is strict, so ties count as equal and keep their original
            // order.
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return descend ? s0[a] > s0[b] : s0[a] < s0[b]; });
            std::vector<float> want_f(static_cast<std::size_t>(n));
            std::vector<short> want_s(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // Element i of the result comes from position order[i] of the input, which is also
                // the meaning of the returned indices.
                want_f[i] = f0[order[i]];
                want_s[i] = s0[order[i]];
            }

            std::vector<float> f = f0;
            std::vector<short> s = s0;
            std::vector<int> idx(static_cast<std::size_t>(n), -1);
            ASSERT_EQ(descend ? BMath_SortDescend(f.data(), n) : BMath_SortAscend(f.data(), n), 0);
            EXPECT_EQ(f, want_f);
            ASSERT_EQ(descend ? BMath_SortDescend_16s(s.data(), n) : BMath_SortAscend_16s(s.data(), n), 0);
            EXPECT_EQ(s, want_s);

            // The plain sort above has already ordered f, so the index sort needs the original
            // data again.
            f = f0;
            ASSERT_EQ(descend ? BMath_SortIndexDescend(f.data(), n, idx.data())
                              : BMath_SortIndexAscend(f.data(), n, idx.data()),
                      0);
            EXPECT_EQ(f, want_f);
            EXPECT_EQ(idx, order);
            s = s0;
            // Clears the indices of the float sort; otherwise a 16-bit sort that wrote none would
            // still pass.
            std::fill(idx.begin(), idx.end(), -1);
            ASSERT_EQ(descend ? BMath_SortIndexDescend_16s(s.data(), n, idx.data())
                              : BMath_SortIndexAscend_16s(s.data(), n, idx.data()),
                      0);
            EXPECT_EQ(s, want_s);
            EXPECT_EQ(idx, order);
        }
    }
}

TEST(BMathSort, NaNGoesLastInBothOrders)
{
    const float nan = std::nanf("");
    for (bool descend : {false, true}) {
        std::vector<float> v = {2, nan, -1, nan, 5, 0};
        std::vector<int> idx(6);
        ASSERT_EQ(descend ? BMath_SortIndexDescend(v.data(), 6, idx.data()) : BMath_SortIndexAscend(v.data(), 6, idx.data()), 0);
        // NaN never equals itself, so only the four numbers are compared as a vector and the tail
        // is tested with isnan.
        const std::vector<float> head = descend ? std::vector<float>{5, 2, 0, -1} : std::vector<float>{-1, 0, 2, 5};
        EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 4), head);
        EXPECT_TRUE(std::isnan(v[4]) && std::isnan(v[5]));
        // The NaNs stood at 1 and 3 and keep that order, so stability covers them too.
        EXPECT_EQ(idx[4], 1);
        EXPECT_EQ(idx[5], 3);

        // The sorts without indices, now with a NaN in front that has to move behind both numbers.
        v = {nan, 3, nan, 1};
        ASSERT_EQ(descend ? BMath_SortDescend(v.data(), 4) : BMath_SortAscend(v.data(), 4), 0);
        EXPECT_EQ(v[0], descend ? 3.0f : 1.0f);
        EXPECT_TRUE(std::isnan(v[2]) && std::isnan(v[3]));
    }
}

} // namespace
