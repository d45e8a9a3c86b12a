/*
 * Keeps the newest lines of a waterfall in a ring of slots and maps their values to colours. A new
 * line takes the next free slot or, once the ring is full, the slot of the oldest line; slot()
 * translates an age index into a ring position. Line values, statistics and cached cells are held
 * per slot, so code that renumbers or empties slots has to reset all of them along with the length
 * counts. The level display builds its colour table on demand and discards it when the colours
 * change.
 */
#include "platform/plot/waterfall.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <type_traits>

namespace sonavix {

// ---- line axis ----

WaterfallXAxis::WaterfallXAxis(TSLWaterfall* w) : PlotAxis(w, 0, 0, 1000), w_(w)
{
    Min()->setAutoScale(true);
    Max()->setAutoScale(true);
}

int WaterfallXAxis::Samples() const
{
    // The waterfall's capacity is the only copy of this number, so axis and ring cannot disagree.
    return w_->samples();
}

void WaterfallXAxis::setSamples(int n)
{
    w_->setSamples(n);
}

// ---- level display ----

LevelDisplay::LevelDisplay(TSLWaterfall* w) : PlotPart(w), axis_(new PlotAxis(this, 2, 0, 1))
{
    axis_->Min()->setAutoScale(true);
    axis_->Max()->setAutoScale(true);
    axis_->setGridVisible(false);
    axis_->setZeroLineVisible(false);
    colors_ = {clBlue, clLime, clYellow, clRed};
}

void LevelDisplay::setVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    changed();
}

void LevelDisplay::setGrayScale(bool v)
{
    if (gray_ == v)
        return;
    gray_ = v;
    // The colour list is left alone, so switching gray off brings the earlier colours back.
    table_valid_ = false;
    changed();
}

void LevelDisplay::setWidth(int v)
{
    if (width_ == v)
        return;
    width_ = std::max(1, v);
    changed();
}

QString LevelDisplay::ColorList() const
{
    QStringList parts;
    for (int c : colors_)
        parts << QString::number(c);
    return parts.join(QLatin1Char(','));
}

void LevelDisplay::setColorList(const QString& s)
{
    QList<int> list;
    for (const QString& part : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int c = part.trimmed().toInt(&ok);
        // Parts that are not integers are dropped without notice: "255, x, 65280" yields two
        // colours.
        if (ok)
            list.push_back(c);
    }
    setColors(list);
}

void LevelDisplay::ClearColors()
{
    setColors({});
}

void LevelDisplay::AddColor(int tcolor)
{
    QList<int> list = colors_;
    list.push_back(tcolor);
    setColors(list);
}

// The other colour methods end here, so the table is invalidated in one place.
void LevelDisplay::setColors(const QList<int>& tcolors)
{
    colors_ = tcolors;
    table_valid_ = false;
    changed();
}

const std::vector<QRgb>& LevelDisplay::table() const
{
    if (table_valid_)
        return table_;
    constexpr int n = 1024;
    table_.resize(n);
    QList<QColor> stops;
    if (gray_ || colors_.isEmpty()) {
        stops = {Qt::black, Qt::white};
    } else {
        for (int c : colors_)
            stops.push_back(tcolor_to_qcolor(c));
    }
    // Doubling a lone colour gives the interpolation below the one segment it needs.
    if (stops.size() == 1)
        stops.push_back(stops.front());
    const int segs = int(stops.size()) - 1;
    for (int k = 0; k < n; ++k) {
        const double pos = double(k) / (n - 1) * segs;
        // The last entry lands exactly on the end: with four colours k = 1023 gives pos = 3, and
        // the limit keeps s at 2 with t = 1, so stops[s + 1] stays in range.
        const int s = std::min(int(pos), segs - 1);
        const double t = pos - s;
        const QColor& a = stops[s];
        const QColor& b = stops[s + 1];
        auto mix = [t](int u, int v) { return int(std::lround(u + (v - u) * t)); };
        table_[size_t(k)] = qRgb(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
    }
    table_valid_ = true;
    return table_;
}

QRgb LevelDisplay::rgb(double v, double lo, double hi) const
{
    const auto& t = table();
    double f = (v - lo) / (hi - lo);
    // A NaN value, or 0/0 from an empty range, takes the lowest colour, because a NaN must not
    // reach the index computation.
    if (std::isnan(f))
        f = 0;
    // In a range of 0 to 1 the value 0.25 becomes 255.75 and picks entry 256.
    const int i = int(std::lround(std::clamp(f, 0.0, 1.0) * double(t.size() - 1)));
    return t[size_t(i)];
}

QColor LevelDisplay::ColorOf(double v) const
{
    double lo, hi;
    range(lo, hi);
    return QColor::fromRgb(rgb(v, lo, hi));
}

// ---- waterfall ----

TSLWaterfall::TSLWaterfall(QWidget* parent) : PlotWidget(parent), levels_(nullptr)
{
    // XAxis() casts this inherited pointer to WaterfallXAxis without a check, so it must hold that
    // type.
    xaxis_ = new WaterfallXAxis(this);
    YAxis()->Min()->setAutoScale(true);
    YAxis()->Max()->setAutoScale(true);
    levels_ = new LevelDisplay(this);
    lines_.resize(size_t(capacity_));
    stats_.resize(size_t(capacity_));
    refresh_timer_.setSingleShot(true);
    connect(&refresh_timer_, &QTimer::timeout, this, [this] { update(); });
}

void TSLWaterfall::setVertical(bool v)
{
    if (vertical_ == v)
        return;
    vertical_ = v;
    update();
}

void TSLWaterfall::setRepaintInterval(int ms)
{
    refresh_ms_ = std::max(0, ms);
}

// A running timer is not restarted, so a steady stream cannot postpone the repaint: at 50 ms,
// lines arriving every 10 ms share one update.
void TSLWaterfall::schedule_repaint()
{
    if (refresh_ms_ <= 0)
        update();
    else if (!refresh_timer_.isActive())
        refresh_timer_.start(refresh_ms_);
}

void TSLWaterfall::setSamples(int n)
{
    n = std::max(1, n);
    if (n == capacity_)
        return;
    const int keep = std::min(count_, n);
    std::vector<std::vector<float>> lines(static_cast<size_t>(n));
    std::vector<LineStats> stats(static_cast<size_t>(n));
    len_count_.clear();
    for (int i = 0; i < keep; ++i) {
        // slot() still works with the old head and capacity, so this copy must precede their
        // change. With capacity 4, head 1 and a full ring, shrinking to 2 takes slots 3 and 0, the
        // newest two, in age order.
        const int s = slot(count_ - keep + i);
        lines[size_t(i)] = std::move(lines_[size_t(s)]);
        stats[size_t(i)] = stats_[size_t(s)];
        ++len_count_[int(lines[size_t(i)].size())];
    }
    lines_ = std::move(lines);
    stats_ = std::move(stats);
    capacity_ = n;
    head_ = 0;
    count_ = keep;
    // Lines have moved to other slots, so cells cached per slot no longer belong to them.
    cells_.clear();
    cell_valid_.clear();
    key_ = CellKey{};
    update();
}

template <class T> void TSLWaterfall::add_line(const T* v, int n)
{
    // Missing values still add a line, an empty one that occupies a slot.
    if (!v || n < 0)
        n = 0;
    int s;
    if (count_ < capacity_) {
        s = slot(count_);
        ++count_;
    } else {
        s = head_;
        head_ = (head_ + 1) % capacity_;
        // The old length has to be read before store() overwrites the slot. Entries that reach
        // zero are erased because max_len() takes the largest key present.
        auto it = len_count_.find(int(lines_[size_t(s)].size()));
        if (it != len_count_.end() && --it->second == 0)
            len_count_.erase(it);
    }
    ++len_count_[n];
    if constexpr (std::is_same_v<T, float>) {
        store(s, v, n);
    } else {
        // Doubles are narrowed into a reused buffer, since the ring holds floats.
        scratch_.assign(v, v + n);
        store(s, scratch_.data(), n);
    }
    schedule_repaint();
}

void TSLWaterfall::AddLine(const float* v, int n)
{
    add_line(v, n);
}

void TSLWaterfall::AddLine(const double* v, int n)
{
    add_line(v, n);
}

void TSLWaterfall::Clear()
{
    for (auto& l : lines_)
        l.clear();
    for (auto& s : stats_)
        s = LineStats{};
    // The cell memory stays and is only marked invalid; the capacity is unchanged too.
    std::fill(cell_valid_.begin(), cell_valid_.end(), 0);
    len_count_.clear();
    head_ = 0;
    count_ = 0;
    schedule_repaint();
}

void TSLWaterfall::SetMatrix(const double* m, int rows, int cols)
{
    Clear();
    if (!m || rows <= 0 || cols <= 0)
        return;
    // Setting the capacity first lets every column fit without pushing out an earlier one. The
    // ring is already empty, so no lines are moved.
    setSamples(cols);
    std::vector<double> line(static_cast<size_t>(rows));
    for (int c = 0; c < cols; ++c) {
        // For a matrix of 2 rows and 3 columns, column 1 gathers elements 1 and 4.
        for (int r = 0; r < rows; ++r)
            line[size_t(r)] = m[size_t(r) * size_t(cols) + size_t(c)];
        add_line(line.data(), rows);
    }
}

// The reference points into the ring, so its contents change once the slot is reused or cleared.
// An index out of range gives a shared empty line.
const std::vector<float>& TSLWaterfall::Line(int i) const
{
    static const std::vector<float> none;
    if (i < 0 || i >= count_)
        return none;
    return lines_[size_t(slot(i))];
}

bool TSLWaterfall::dataExtent(int axis_kind, double& lo, double& hi) const
{
    switch (axis_kind) {
    case 0:
        // The line axis spans the full capacity, not the lines present, so it stays put while the
        // ring fills.
        lo = 0;
        hi = capacity_;
        return true;
    case 1:
        lo = 0;
        hi = max_len();
        return hi > 0;
    default:
        break;
    }
    bool any = false;
    for (int i = 0; i < count_; ++i) {
        const int s = slot(i);
        // The statistics are brought up to date before they are read.
        line_stats(s);
        const LineStats& st = stats_[size_t(s)];
        if (!st.any)
            continue;
        // The first line with finite values sets both limits, because the caller's lo and hi may
        // be uninitialised.
        lo = any ? std::min(lo, double(st.lo)) : st.lo;
        hi = any ? std::max(hi, double(st.hi)) : st.hi;
        any = true;
    }
    return any;
}

} // namespace sonavix
