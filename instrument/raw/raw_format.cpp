#include "instrument/raw/raw_format.h"

#include <bit>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "raw files hold little-endian Singles as in memory");

namespace {

// A Single that must be a whole count in lo..hi once rounded (half to even).
bool count_in(float v, int lo, int hi, int* out)
{
    if (!std::isfinite(v))
        return false;
    const double r = std::nearbyint(static_cast<double>(v));
    if (r < lo || r > hi)
        return false;
    *out = static_cast<int>(r);
    return true;
}

} // namespace

QString raw_fault_text(raw_fault f)
{
    switch (f) {
    case raw_fault::none: return QStringLiteral("ok");
    case raw_fault::too_short: return QStringLiteral("file shorter than its header");
    case raw_fault::bad_sizes: return QStringLiteral("wrong header or row-head size");
    case raw_fault::not_finite: return QStringLiteral("header holds no number");
    case raw_fault::bad_channels: return QStringLiteral("wrong number of channels");
    case raw_fault::bad_code: return QStringLiteral("wrong channel code");
    case raw_fault::bad_danz: return QStringLiteral("wrong number of samples");
    case raw_fault::bad_spl: return QStringLiteral("wrong number of rows");
    }
    return {};
}

void raw_put_singles(std::uint8_t* dst, const float* src, std::size_t count)
{
    std::memcpy(dst, src, count * 4);
}

void raw_get_singles(float* dst, const std::uint8_t* src, std::size_t count)
{
    std::memcpy(dst, src, count * 4);
}

raw_fault raw_parse_sizes(const std::uint8_t* p, std::size_t n, int* sof_arr, int* sof_row)
{
    if (n < raw_sizes_size)
        return raw_fault::too_short;
    float s[2];
    raw_get_singles(s, p, 2);
    if (!count_in(s[0], raw_head_size, raw_max_part_size, sof_arr) ||
        !count_in(s[1], raw_row_size, raw_max_part_size, sof_row))
        return raw_fault::bad_sizes;
    return raw_fault::none;
}

raw_fault raw_check_head(const r_headarr& h)
{
    for (float v : headarr_to_singles(h))
        if (!std::isfinite(v))
            return raw_fault::not_finite;
    int nch = 0, danz = 0, spl = 0;
    if (!count_in(h.sc_anz, 1, orvi_max_channels, &nch))
        return raw_fault::bad_channels;
    for (int i = 1; i <= nch; ++i) {
        int code = 0;
        if (!count_in(h.sc_cha[i], 1, 4, &code))
            return raw_fault::bad_code;
    }
    if (!count_in(h.danz, 1, orvi_max_danz, &danz))
        return raw_fault::bad_danz;
    if (!count_in(h.spl, 1, raw_max_spl, &spl))
        return raw_fault::bad_spl;
    return raw_fault::none;
}

raw_fault raw_parse_front(const std::uint8_t* p, std::size_t n, r_headarr* head, raw_layout* layout)
{
    raw_layout l;
    if (const raw_fault f = raw_parse_sizes(p, n, &l.sof_arr, &l.sof_row); f != raw_fault::none)
        return f;
    if (n < static_cast<std::size_t>(raw_sizes_size + raw_head_size))
        return raw_fault::too_short;
    std::array<float, 32> v;
    raw_get_singles(v.data(), p + raw_sizes_size, v.size());
    const r_headarr h = headarr_from_singles(v);
    if (const raw_fault f = raw_check_head(h); f != raw_fault::none)
        return f;
    l.nch = static_cast<int>(std::nearbyint(h.sc_anz));
    l.ndanz = static_cast<int>(std::nearbyint(h.danz));
    *head = h;
    *layout = l;
    return raw_fault::none;
}

std::vector<std::uint8_t> raw_front_bytes(const r_headarr& h)
{
    std::vector<std::uint8_t> out(raw_sizes_size + raw_head_size);
    const float sizes[2] = {static_cast<float>(raw_head_size), static_cast<float>(raw_row_size)};
    raw_put_singles(out.data(), sizes, 2);
    const auto v = headarr_to_singles(h);
    raw_put_singles(out.data() + raw_sizes_size, v.data(), v.size());
    return out;
}

std::int64_t raw_cut_bytes(const raw_layout& layout, std::int64_t file_size)
{
    const std::int64_t rows = file_size - layout.first_row();
    const std::int64_t row = layout.row_bytes();
    if (rows <= 0 || row <= 0)
        return 0;
    return rows % row;
}
