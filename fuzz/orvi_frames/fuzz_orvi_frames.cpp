// Arbitrary bytes as channel A's data: the head search, the head fields and the sample decoding,
// with the reading offset, thinning, row size and sign taken from the first bytes. Every vector
// kernel must decode exactly as the plain loop does.
#include "instrument/orvi/orvi_frames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int expected = data[0];
    const int f = data[1] % 7;              // 0..6: includes the invalid 0
    const int capacity = data[2] * 40;      // 0..10200
    const int sign = (data[3] & 1) ? -1 : 1;
    // The data in a buffer of its own size, so reading past it is caught.
    std::vector<std::uint8_t> buf(data + 4, data + size);
    const int count = static_cast<int>(buf.size());

    const int k = orvi_find_head(buf.data(), count, expected);
    if (k >= 0) {
        if (!orvi_head_at(buf.data(), count, k) || k + orvi_head_size > count)
            std::abort();
        volatile orvi_head h = orvi_read_head(buf.data() + k);
        (void)h;
    }
    const int at = k >= 0 ? k : expected;
    std::vector<float> plain(static_cast<std::size_t>(capacity));
    orvi_select_kernel(orvi_kernel::plain);
    const int n = orvi_decode_samples(buf.data(), count, at, f, sign, plain.data(), capacity);
    for (orvi_kernel kernel : {orvi_kernel::avx2, orvi_kernel::avx512}) {
        if (!orvi_select_kernel(kernel))
            continue;
        std::vector<float> vec(static_cast<std::size_t>(capacity));
        if (orvi_decode_samples(buf.data(), count, at, f, sign, vec.data(), capacity) != n || vec != plain)
            std::abort();
    }
    return 0;
}
