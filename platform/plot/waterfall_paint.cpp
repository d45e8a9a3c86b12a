// The waterfall's picture: each line is reduced to one value per pixel of the value axis (the
// value of largest magnitude, so a one-sample echo stays visible), kept per ring slot, and the
// slots are combined per pixel of the line axis and coloured through the level table.
#include "platform/plot/waterfall.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sonavix {

namespace {

// Storing and painting share one cache of reduced cells, which const methods also update. store()
// fills a line's ring slot and, once a paint has set last_cells_, reduces the line straight away;
// paintData() reduces only the slots still marked stale, then merges and colours them.
// ensure_cells() has to run before reduce(), because it sizes the cache and works out the index
// ranges that reduce() reads. paintDecor() draws the level bar beside the plot in the layout
// decorWidth() measures, and hitTest() maps a mouse position back to a sample of the unreduced
// line.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Minimum and maximum of n values, NaN skipped (lo > hi when there is no number).
inline void minmax(const float* v, int n, float& lo, float& hi)
{
    float mn = std::numeric_limits<float>::infinity(), mx = -mn;
    int i = 0;
#if defined(__SSE2__)
    // Below four values the overlapping load further down would start before the array, so short
    // inputs go to the scalar loop.
    if (n >= 4) {
        // Four running minima and maxima, so the loop is not held up by the latency of one
        // chain. The new value goes first: a NaN then yields the running value.
        __m128 mn0 = _mm_set1_ps(mn), mn1 = mn0, mn2 = mn0, mn3 = mn0;
        __m128 mx0 = _mm_set1_ps(mx), mx1 = mx0, mx2 = mx0, mx3 = mx0;
        for (; i + 16 <= n; i += 16) {
            const __m128 a = _mm_loadu_ps(v + i), b = _mm_loadu_ps(v + i + 4);
            const __m128 c = _mm_loadu_ps(v + i + 8), d = _mm_loadu_ps(v + i + 12);
            mn0 = _mm_min_ps(a, mn0);
            mx0 = _mm_max_ps(a, mx0);
            mn1 = _mm_min_ps(b, mn1);
            mx1 = _mm_max_ps(b, mx1);
            mn2 = _mm_min_ps(c, mn2);
            mx2 = _mm_max_ps(c, mx2);
            mn3 = _mm_min_ps(d, mn3);
            mx3 = _mm_max_ps(d, mx3);
        }
        for (; i + 4 <= n; i += 4) {
            const __m128 a = _mm_loadu_ps(v + i);
            mn0 = _mm_min_ps(a, mn0);
            mx0 = _mm_max_ps(a, mx0);
        }
        // With n = 23 the loops above cover 0..15 and 16..19, and this load takes 19..22.
        if (i < n) { // the last four again, overlapping: harmless for a minimum and maximum
            const __m128 a = _mm_loadu_ps(v + n - 4);
            mn1 = _mm_min_ps(a, mn1);
            mx1 = _mm_max_ps(a, mx1);
            i = n;
        }
        __m128 vmn = _mm_min_ps(_mm_min_ps(mn0, mn1), _mm_min_ps(mn2, mn3));
        __m128 vmx = _mm_max_ps(_mm_max_ps(mx0, mx1), _mm_max_ps(mx2, mx3));
        // Folds four lanes into one: the halves are swapped and compared, then the neighbours, so
        // the lowest lane ends up with the result of all four.
        vmn = _mm_min_ps(vmn, _mm_shuffle_ps(vmn, vmn, _MM_SHUFFLE(1, 0, 3, 2)));
        vmx = _mm_max_ps(vmx, _mm_shuffle_ps(vmx, vmx, _MM_SHUFFLE(1, 0, 3, 2)));
        vmn = _mm_min_ss(vmn, _mm_shuffle_ps(vmn, vmn, _MM_SHUFFLE(2, 3, 0, 1)));
        vmx = _mm_max_ss(vmx, _mm_shuffle_ps(vmx, vmx, _MM_SHUFFLE(2, 3, 0, 1)));
        mn = _mm_cvtss_f32(vmn);
        mx = _mm_cvtss_f32(vmx);
    }
#endif
    // Both comparisons are false for a NaN, so it is skipped here too. For n = 0 the infinities
    // stay as they are and lo > hi tells the caller there was no number.
    for (; i < n; ++i) {
        const float x = v[i];
        if (x < mn)
            mn = x;
        if (x > mx)
            mx = x;
    }
    lo = mn;
    hi = mx;
}

// Copies a line into its ring slot. The slot is not read again soon, so on x86 the stores
// bypass the cache, which also spares reading the old slot contents in.
void copy_line(float* dst, const float* src, int n)
{
    int i = 0;
#if defined(__SSE2__)
    // _mm_stream_ps needs a 16-byte aligned target, so single values are copied until dst reaches
    // one; a slot starting 8 bytes past a boundary takes two. src may have any alignment, hence
    // the unaligned load.
    while (i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0) {
        dst[i] = src[i];
        ++i;
    }
    for (; i + 4 <= n; i += 4)
        _mm_stream_ps(dst + i, _mm_loadu_ps(src + i));
    // Streamed stores are weakly ordered; the fence puts them before any store that follows.
    _mm_sfence();
#endif
    for (; i < n; ++i)
        dst[i] = src[i];
}

// Keeps the sign: (-5, 2) gives -5. On equal magnitudes hi wins, so (-3, 3) gives 3.
float strongest(float lo, float hi)
{
    if (lo > hi)
        return nan_f;
    return std::abs(lo) > std::abs(hi) ? lo : hi;
}

} // namespace

// Scans the whole line only if its statistics are not valid yet; reduce() fills them in passing
// when its cells happen to cover the whole line.
void TSLWaterfall::line_stats(int s) const
{
    LineStats& st = stats_[size_t(s)];
    if (st.valid)
        return;
    const auto& line = lines_[size_t(s)];
    float lo, hi;
    minmax(line.data(), int(line.size()), lo, hi);
    st.lo = lo;
    st.hi = hi;
    st.any = lo <= hi;
    st.valid = true;
}

// Collects what the mapping from cells to value indices depends on, so that a zoom, a new home
// range, another pixel count or a changed max_len() makes the key differ.
TSLWaterfall::CellKey TSLWaterfall::current_key(int cells) const
{
    CellKey k;
    k.cells = cells;
    YAxis()->currentRange(k.vlo, k.vhi);
    YAxis()->homeRange(k.hlo, k.hhi);
    k.max_len = max_len();
    return k;
}

void TSLWaterfall::ensure_cells(const CellKey& k) const
{
    // capacity_ is not part of the key, so a change of it is noticed by the size of the cache
    // instead.
    if (k == key_ && cells_.size() == size_t(capacity_) * size_t(k.cells))
        return;
    key_ = k;
    cells_.assign(size_t(capacity_) * size_t(k.cells), nan_f);
    // The old cells belong to another mapping, so every slot becomes stale and is reduced again
    // before it is next drawn.
    cell_valid_.assign(size_t(capacity_), 0);
    // Value index i covers [hlo + i*h, hlo + (i+1)*h) on the value axis; cell c covers
    // [vlo + c*d, vlo + (c+1)*d). A sample on a cell border belongs to both cells.
    cell_i0_.assign(size_t(k.cells), 0);
    // The range 0..-1 is empty: a cell that keeps it lies outside the values, and reduce() gives
    // it NaN.
    cell_i1_.assign(size_t(k.cells), -1);
    cover_lo_ = std::numeric_limits<int>::max();
    cover_hi_ = -1;
    if (k.max_len <= 0)
        return;
    const double h = (k.hhi - k.hlo) / k.max_len;
    const double d = (k.vhi - k.vlo) / k.cells;
    for (int c = 0; c < k.cells; ++c) {
        // Cell borders in units of value indices. With h = 1, d = 2.5 and both ranges starting at
        // 0, cell 0 spans 0 to 2.5 and reads indices 0..2, cell 1 spans 2.5 to 5 and reads 2..4;
        // index 2 counts in both.
        const double a = (k.vlo + c * d - k.hlo) / h, b = (k.vlo + (c + 1) * d - k.hlo) / h;
        double i0 = std::floor(a), i1 = std::ceil(b) - 1;
        // Happens only when b is not above a, as when rounding makes both 5: i0 is 5 and i1 is 4,
        // and the midpoint picks index 5.
        if (i1 < i0)
            i0 = i1 = std::floor((a + b) / 2);
        // Clamped while still double, since converting a value beyond the range of int is
        // undefined.
        i0 = std::max(i0, 0.0);
        i1 = std::min(i1, double(k.max_len - 1));
        if (i0 > i1)
            continue;
        cell_i0_[size_t(c)] = int(i0);
        cell_i1_[size_t(c)] = int(i1);
        cover_lo_ = std::min(cover_lo_, int(i0));
        cover_hi_ = std::max(cover_hi_, int(i1));
    }
}

void TSLWaterfall::store(int s, const float* v, int n)
{
    auto& line = lines_[size_t(s)];
    line.resize(size_t(n));
    copy_line(line.data(), v, n);
    // Has to come before reduce(), which leaves statistics marked valid untouched.
    stats_[size_t(s)].valid = false;
    // Reduce from the caller's values, still in the cache, for the size of the last paint.
    if (last_cells_ > 0) {
        const CellKey k = current_key(last_cells_);
        ensure_cells(k);
        reduce(s, k, v);
    } else if (size_t(s) < cell_valid_.size()) {
        // No size to reduce for yet, so the slot is only marked stale for the next paint. The
        // array is empty until ensure_cells() has run once, hence the size check.
        cell_valid_[size_t(s)] = 0;
    }
}

// Fills one slot's row of cells from src, or from the stored line when src is null. Expects
// ensure_cells() to have run with the same k.
void TSLWaterfall::reduce(int s, const CellKey& k, const float* src) const
{
    float* out = cells_.data() + size_t(s) * size_t(k.cells);
    const auto& line = lines_[size_t(s)];
    const int n = int(line.size());
    if (!src)
        src = line.data();
    cell_valid_[size_t(s)] = 1;
    if (n == 0) {
        std::fill(out, out + k.cells, nan_f);
        stats_[size_t(s)] = LineStats{0, 0, true, false};
        return;
    }
    float glo = std::numeric_limits<float>::infinity(), ghi = -glo;
    const int* i0s = cell_i0_.data();
    const int* i1s = cell_i1_.data();
    for (int c = 0; c < k.cells; ++c) {
        // The index ranges were made for max_len(), but this line may be shorter: a cell over
        // 60..64 reads only 60..61 of a 62-value line.
        const int i0 = i0s[c], i1 = std::min(i1s[c], n - 1);
        if (i0 > i1) {
            out[c] = nan_f;
            continue;
        }
        float lo, hi;
        minmax(src + i0, i1 - i0 + 1, lo, hi);
        out[c] = strongest(lo, hi);
        glo = std::min(glo, lo);
        ghi = std::max(ghi, hi);
    }
    LineStats& st = stats_[size_t(s)];
    // The cells' extremes are those of the line only if the cells reach from its first to its last
    // value. When zoomed in they do not, and line_stats() scans the line if asked.
    if (!st.valid && cover_lo_ <= 0 && cover_hi_ >= n - 1) {
        st.lo = glo;
        st.hi = ghi;
        st.any = glo <= ghi;
        st.valid = true;
    }
}

void TSLWaterfall::paintData(QPainter& p, const PlotFrame& f) const
{
    // On a device of finer pixels (a picture for the printer) the image is made in those
    // pixels, so every cell is a sharp block of its own size, not a scaled screen pixel.
    const qreal dpr = p.device() ? std::max<qreal>(1.0, p.device()->devicePixelRatioF()) : 1.0;
    const QSize device_size(int(std::lround(f.plot.width() * dpr)), int(std::lround(f.plot.height() * dpr)));
    const int P = vertical_ ? device_size.width() : device_size.height(); // value-axis pixels
    const int L = vertical_ ? device_size.height() : device_size.width(); // line-axis pixels
    if (P <= 0 || L <= 0 || count_ == 0)
        return;
    // Only a paint at ordinary resolution sets the size store() reduces for, so a print does not
    // make each new line be reduced to printer pixels.
    if (dpr == 1.0)
        last_cells_ = P;
    const CellKey k = current_key(P);
    ensure_cells(k);
    for (int i = 0; i < count_; ++i) {
        const int s = slot(i);
        if (!cell_valid_[size_t(s)])
            reduce(s, k);
    }
    double llo, lhi;
    levels_->range(llo, lhi);
    const std::vector<QRgb>& table = levels_->table();
    // Maps the level range onto table indices. With 256 entries and levels 0 to 10 the factor is
    // 25.5: a value of 5 gives 127.5 and rounds to entry 128, while 12 gives 306 and is clamped to
    // 255.
    const double tscale = double(table.size() - 1) / (lhi - llo);

    double A, B;
    XAxis()->homeRange(A, B);
    const double w = (B - A) / capacity_;
    const bool flip = f.my.scale < 0; // value cell 0 at the far end of the screen axis
    const int base = vertical_ ? f.plot.top() : f.plot.left();

    QImage img(device_size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    std::vector<float> mix(static_cast<size_t>(P));
    for (int j = 0; j < L; ++j) {
        // j counts device pixels while the axis map takes logical ones, hence the division by dpr.
        // On a reversed axis the two ends come out swapped.
        double a = f.mx.value(base + j / dpr), b = f.mx.value(base + (j + 1) / dpr);
        if (a > b)
            std::swap(a, b);
        const double ca = (a - A) / w, cb = (b - A) / w;
        long c0 = long(std::floor(ca)), c1 = long(std::ceil(cb)) - 1;
        if (c1 < c0)
            c0 = c1 = long(std::floor((ca + cb) / 2));
        c0 = std::max(c0, 0L);
        // Positions not yet filled have no line; their pixels stay transparent.
        c1 = std::min(c1, long(count_) - 1);
        if (c0 > c1)
            continue;
        // A pixel with a single line reads the cached row directly; mix is needed only to merge
        // several.
        const float* src = cells_.data() + size_t(slot(int(c0))) * size_t(P);
        if (c1 > c0) {
            std::copy(src, src + P, mix.begin());
            for (long c = c0 + 1; c <= c1; ++c) {
                const float* o = cells_.data() + size_t(slot(int(c))) * size_t(P);
                for (int q = 0; q < P; ++q) {
                    // A number replaces NaN, and NaN never replaces a number. On equal magnitudes
                    // the earlier line stays: -4 followed by 4 keeps -4.
                    if (std::isnan(mix[size_t(q)]) || std::abs(o[q]) > std::abs(mix[size_t(q)]))
                        mix[size_t(q)] = std::isnan(o[q]) ? mix[size_t(q)] : o[q];
                }
            }
            src = mix.data();
        }
        for (int q = 0; q < P; ++q) {
            const float v = src[q];
            if (std::isnan(v))
                continue;
            const double t = std::clamp((v - llo) * tscale, 0.0, double(table.size() - 1));
            const QRgb rgb = table[size_t(t + 0.5)];
            const int at = flip ? P - 1 - q : q;
            if (vertical_)
                reinterpret_cast<QRgb*>(img.scanLine(j))[at] = rgb;
            else
                reinterpret_cast<QRgb*>(img.scanLine(at))[j] = rgb;
        }
    }
    // Makes the image cover the plot's logical size: 200 pixels at a ratio of 2 span 100 units.
    img.setDevicePixelRatio(dpr);
    p.drawImage(f.plot.topLeft(), img);
}

int TSLWaterfall::decorWidth(const QFontMetrics& fm) const
{
    if (!levels_->Visible())
        return 0;
    const PlotAxis* a = levels_->Axis();
    double lo, hi;
    a->currentRange(lo, hi);
    const double step = (hi - lo) / 10;
    const int lw = std::max(fm.horizontalAdvance(a->formatValue(lo, step)),
                            fm.horizontalAdvance(a->formatValue(hi, step)));
    const int label = a->LabelVisible() && !a->Label().isEmpty() ? fm.height() + 2 : 0;
    // Bar, gap, widest end value, margin and label strip. paintDecor() starts its text 6 past the
    // bar and puts the label at the right edge, so the two have to change together.
    return levels_->Width() + 6 + lw + 4 + label;
}

void TSLWaterfall::paintDecor(QPainter& p, const QRect& r) const
{
    const PlotAxis* a = levels_->Axis();
    const QFontMetrics fm(font());
    double lo, hi;
    levels_->range(lo, hi);
    const QRect bar(r.left(), r.top(), levels_->Width(), r.height());
    // One pixel wide and stretched across the bar by drawImage(). The height is kept at 1 or more
    // because an image without rows is null.
    QImage img(1, std::max(1, bar.height()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        // Samples at the row's centre with hi at the top: 100 rows over 0 to 10 run from 9.95 down
        // to 0.05.
        const double v = hi - (y + 0.5) / img.height() * (hi - lo);
        img.setPixel(0, y, levels_->rgb(v, lo, hi));
    }
    p.drawImage(bar, img);
    p.setPen(QPen(tcolor_to_qcolor(a->Color()), 0));
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    double step;
    const std::vector<double> ticks = a->ticks(bar.height(), fm.height() * 2.0, step);
    p.setFont(font());
    // A marker for no text drawn yet, so the first tick is not measured against a neighbour.
    double last_y = 1e12;
    for (double v : ticks) {
        const double y = bar.bottom() + 1 - (v - lo) / (hi - lo) * bar.height();
        p.setPen(QPen(tcolor_to_qcolor(a->Color()), 0));
        p.drawLine(QPointF(bar.right() + 1, y), QPointF(bar.right() + 4, y));
        // The tick mark is already drawn; only text that would overlap the last one written is
        // dropped.
        if (last_y < 1e11 && std::abs(last_y - y) < fm.height())
            continue;
        last_y = y;
        p.setPen(tcolor_to_qcolor(a->TickFontColor()));
        const int ty = int(std::lround(y)) - fm.height() / 2;
        p.drawText(QRect(bar.right() + 6, ty, r.right() - bar.right() - 6, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, a->tickText(v, step));
    }
    if (a->LabelVisible() && !a->Label().isEmpty()) {
        p.save();
        p.setPen(tcolor_to_qcolor(a->LabelFontColor()));
        // After the turn x runs up the screen and y to the right, so the text rectangle is
        // r.height() wide.
        p.translate(r.right() - fm.height(), r.bottom());
        p.rotate(-90);
        p.drawText(QRect(0, 0, r.height(), fm.height() + 2), Qt::AlignCenter, a->Label());
        p.restore();
    }
}

// Finds the sample under the mouse by the same division into lines and values as the painting. The
// output arguments are written only when it returns true.
bool TSLWaterfall::hitTest(const PlotFrame& f, QPointF mouse, QPointF& at, QString& text, int& color) const
{
    const double sx = vertical_ ? mouse.y() : mouse.x();
    const double sy = vertical_ ? mouse.x() : mouse.y();
    const double xv = f.mx.value(sx), yv = f.my.value(sy);
    double A, B, H0, H1;
    XAxis()->homeRange(A, B);
    YAxis()->homeRange(H0, H1);
    const int n = max_len();
    if (n <= 0)
        return false;
    const double w = (B - A) / capacity_, h = (H1 - H0) / n;
    const long c = long(std::floor((xv - A) / w)), i = long(std::floor((yv - H0) / h));
    if (c < 0 || c >= count_ || i < 0)
        return false;
    const auto& line = Line(int(c));
    if (i >= long(line.size()))
        return false;
    // The marker goes to the centre of the sample, while the text gives the mouse's own
    // coordinates with the stored value.
    const double cx = f.mx.px(A + (c + 0.5) * w), cy = f.my.px(H0 + (i + 0.5) * h);
    at = vertical_ ? QPointF(cy, cx) : QPointF(cx, cy);
    color = HitPoint()->Color();
    text = QStringLiteral("(%1 : %2) %3")
               .arg(valueText(XAxis(), xv), valueText(YAxis(), yv),
                    levels_->Axis()->formatValue(line[size_t(i)], 0));
    return true;
}

} // namespace sonavix
