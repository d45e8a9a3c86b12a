/*
 * Stores a channel's points and turns them into a short pixel polyline or a nearest-point answer.
 * Storing also records whether x and y run one way and the extent of the finite points. Drawing
 * and hit testing depend on those orders: a nonzero order permits a binary search for the visible
 * index range, while order 0 forces a walk over all points. Code that changes the points must
 * therefore bring orders and extent up to date before it calls changed().
 */
#include "platform/plot/scope_channel.h"

#include "platform/plot/scope.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sonavix {

namespace {
// Pixel coordinates far outside the view are pulled in so the raster engine stays exact; the
// direction of such a segment inside the view hardly changes.
constexpr double far_px = 1e5;
double clamp_px(double v)
{
    return std::clamp(v, -far_px, far_px);
}

// The negated comparisons make a NaN clear both flags, so a nonzero result means the values hold
// no NaN and can be searched by bisection. For example 1, 2, 2 gives 1, 3, 1 gives -1 and 1, 3, 2
// gives 0. Equal values and an empty list count as rising.
int order_of(const std::vector<double>& v)
{
    bool up = true, down = true;
    for (size_t i = 1; i < v.size() && (up || down); ++i) {
        if (!(v[i] >= v[i - 1]))
            up = false;
        if (!(v[i] <= v[i - 1]))
            down = false;
    }
    // A single NaN never enters the loop, so it is caught here.
    if (!v.empty() && std::isnan(v[0]))
        return 0;
    return up ? 1 : down ? -1 : 0;
}
} // namespace

int ScopeChannel::limit() const
{
    // A channel whose plot is not a TSLScope falls back to the scope's default limit.
    if (auto* s = qobject_cast<const TSLScope*>(plot()))
        return s->PointLimit();
    return 100000;
}

template <class T> void ScopeChannel::assign(const T* x, const T* y, int n)
{
    // Surplus points at the end are dropped and a negative count becomes zero. A null array also
    // empties the channel, and observers are still notified.
    n = std::clamp(n, 0, limit());
    if (!x || !y)
        n = 0;
    x_.assign(x, x + n);
    y_.assign(y, y + n);
    update_extent();
    changed();
}

void ScopeChannel::SetXYData(const double* x, const double* y, int n)
{
    assign(x, y, n);
}

void ScopeChannel::SetXYData(const float* x, const float* y, int n)
{
    assign(x, y, n);
}

void ScopeChannel::SetXYData(const std::vector<double>& x, const std::vector<double>& y)
{
    // The shorter vector sets the count, so a value without a partner is ignored.
    assign(x.data(), y.data(), int(std::min(x.size(), y.size())));
}

void ScopeChannel::SetXYData(const std::vector<float>& x, const std::vector<float>& y)
{
    assign(x.data(), y.data(), int(std::min(x.size(), y.size())));
}

// Updates orders and extent from the new point alone, which keeps appending cheap where
// update_extent() would walk the whole channel.
void ScopeChannel::AddXYPoint(double x, double y)
{
    if (Count() >= limit())
        return;
    x_.push_back(x);
    y_.push_back(y);
    const size_t n = x_.size();
    if (n > 1) {
        // Once an order is lost it stays 0 for further appends; only replacing or clearing the
        // points evaluates it afresh.
        auto step = [](double a, double b, int order) {
            if (order > 0 && !(b >= a))
                return 0;
            if (order < 0 && !(b <= a))
                return 0;
            return order;
        };
        // One point is recorded as rising by convention, so the second point has to choose the
        // direction: 5 followed by 3 gives -1, where step() would have given 0.
        if (n == 2) {
            x_order_ = std::isnan(x_[0]) || std::isnan(x) ? 0 : (x >= x_[0] ? 1 : -1);
            y_order_ = std::isnan(y_[0]) || std::isnan(y) ? 0 : (y >= y_[0] ? 1 : -1);
        } else {
            x_order_ = step(x_[n - 2], x, x_order_);
            y_order_ = step(y_[n - 2], y, y_order_);
        }
    } else {
        x_order_ = std::isnan(x) ? 0 : 1;
        y_order_ = std::isnan(y) ? 0 : 1;
    }
    // A point with a NaN or infinite coordinate is stored but must not stretch the extent, not
    // even with its finite coordinate.
    if (std::isfinite(x) && std::isfinite(y)) {
        if (!has_extent_) {
            xlo_ = xhi_ = x;
            ylo_ = yhi_ = y;
            has_extent_ = true;
        } else {
            xlo_ = std::min(xlo_, x);
            xhi_ = std::max(xhi_, x);
            ylo_ = std::min(ylo_, y);
            yhi_ = std::max(yhi_, y);
        }
    }
    changed();
}

void ScopeChannel::Clear()
{
    x_.clear();
    y_.clear();
    // With no points left this resets the extent flag and sets both orders back to rising.
    update_extent();
    changed();
}

void ScopeChannel::update_extent()
{
    // One pass for the extents of the finite points; the orders follow.
    has_extent_ = false;
    const size_t n = x_.size();
    size_t i = 0;
    // The first finite point seeds the minimum and maximum, so no artificial start value can leak
    // into the extent.
    for (; i < n; ++i)
        if (std::isfinite(x_[i]) && std::isfinite(y_[i]))
            break;
    if (i < n) {
        has_extent_ = true;
        double xlo = x_[i], xhi = x_[i], ylo = y_[i], yhi = y_[i];
        for (++i; i < n; ++i) {
            const double x = x_[i], y = y_[i];
            if (!(std::isfinite(x) && std::isfinite(y)))
                continue;
            xlo = x < xlo ? x : xlo;
            xhi = x > xhi ? x : xhi;
            ylo = y < ylo ? y : ylo;
            yhi = y > yhi ? y : yhi;
        }
        xlo_ = xlo;
        xhi_ = xhi;
        ylo_ = ylo;
        yhi_ = yhi;
    }
    x_order_ = order_of(x_);
    y_order_ = order_of(y_);
}

bool ScopeChannel::xExtent(double& lo, double& hi) const
{
    // The outputs are written even when the result is false, and then they carry no meaning.
    lo = xlo_;
    hi = xhi_;
    return has_extent_;
}

bool ScopeChannel::yExtent(double& lo, double& hi) const
{
    lo = ylo_;
    hi = yhi_;
    return has_extent_;
}

namespace {

// Index range [i0, i1] of the points whose primary value lies in [lo, hi], widened by one
// point on each side so lines leaving the view are drawn; empty when i0 > i1.
void view_range(const std::vector<double>& p, int order, double lo, double hi, int& i0, int& i1)
{
    const int n = int(p.size());
    // With values 0, 10, 20, 30, 40 and a view of 12 to 27, the searches give 2 - 1 = 1 and 3, so
    // the points 10, 20 and 30 are kept.
    if (order > 0) {
        i0 = int(std::lower_bound(p.begin(), p.end(), lo) - p.begin()) - 1;
        i1 = int(std::upper_bound(p.begin(), p.end(), hi) - p.begin());
    } else {
        // Falling data is searched with the comparison reversed, so the upper limit finds the
        // first index and the lower limit the last.
        i0 = int(std::lower_bound(p.begin(), p.end(), hi, std::greater<double>()) - p.begin()) - 1;
        i1 = int(std::upper_bound(p.begin(), p.end(), lo, std::greater<double>()) - p.begin());
    }
    // A view wholly past the data still yields one end point, not an empty range.
    i0 = std::max(i0, 0);
    i1 = std::min(i1, n - 1);
}

} // namespace

void ScopeChannel::polyline(const AxisMap& mx, const AxisMap& my, std::vector<QPointF>& out) const
{
    out.clear();
    const int n = Count();
    if (n == 0)
        return;
    // x is preferred when both coordinates are ordered. The chosen one becomes the primary
    // coordinate p, and the rest of the method is written once for both cases.
    const bool along_x = x_order_ != 0;
    if (!along_x && y_order_ == 0) {
        // No order to reduce along: every point.
        out.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (std::isnan(x_[i]) || std::isnan(y_[i]))
                continue;
            out.emplace_back(clamp_px(mx.px(x_[i])), clamp_px(my.px(y_[i])));
        }
        return;
    }
    const std::vector<double>& p = along_x ? x_ : y_;
    const std::vector<double>& s = along_x ? y_ : x_;
    const AxisMap& mp = along_x ? mx : my;
    const AxisMap& ms = along_x ? my : mx;
    int i0, i1;
    view_range(p, along_x ? x_order_ : y_order_, mp.lo, mp.hi, i0, i1);
    if (i0 > i1)
        return;

    // A point outside the view at either end is moved along its segment onto the view's edge.
    auto point = [&](int i, double& pv, double& sv) {
        pv = p[i];
        sv = s[i];
        // Only the two end points have a neighbour to be moved towards. With a single point in
        // range, j falls outside it and the point stays put.
        int j = i == i0 ? i + 1 : i == i1 ? i - 1 : -1;
        if (j < i0 || j > i1 || j == i)
            return;
        const double edge = pv < mp.lo ? mp.lo : pv > mp.hi ? mp.hi : pv;
        // Equal primary values would divide by zero, and a NaN neighbour would spoil the
        // interpolated value.
        if (edge == pv || p[j] == pv || std::isnan(s[j]))
            return;
        // For a view starting at 10 and points (0, 0) and (20, 100), t is 0.5 and the end point
        // moves to (10, 50).
        const double t = (edge - pv) / (p[j] - pv);
        if (t > 0 && t < 1) {
            sv = sv + t * (s[j] - sv);
            pv = edge;
        }
    };
    auto emit_pt = [&](double pp, double sp) {
        // Primary and secondary are swapped back into x and y here. Dropping repeats lets a flat
        // column shrink to one point.
        const QPointF q = along_x ? QPointF(pp, clamp_px(sp)) : QPointF(clamp_px(sp), pp);
        if (out.empty() || out.back() != q)
            out.push_back(q);
    };

    // The scale may be negative, as on an axis whose pixels run against its values, hence the
    // absolute value.
    const double pixels = std::abs(mp.scale * (mp.hi - mp.lo));
    const int count = i1 - i0 + 1;
    // Few points are drawn as they are: a view 500 pixels wide takes up to 1004 points without
    // reduction.
    if (count <= 2 * pixels + 4) {
        out.reserve(count);
        for (int i = i0; i <= i1; ++i) {
            double pv, sv;
            point(i, pv, sv);
            if (std::isnan(sv))
                continue;
            emit_pt(clamp_px(mp.px(pv)), ms.px(sv));
        }
        return;
    }

    // Minimum and maximum per pixel column, kept in the order they occurred, with the first
    // and last point of the column so neighbouring columns join as the raw curve would.
    out.reserve(size_t(pixels) * 4 + 8);
    bool open = false;
    long col = 0;
    double first = 0, last = 0, mn = 0, mx_ = 0;
    int imn = 0, imx = 0;
    auto flush = [&] {
        const double c = double(col) + 0.5;
        emit_pt(c, first);
        // Secondary pixels 5, 1, 9, 4 in one column come out in that order; always emitting the
        // minimum first would add false strokes to 5, 9, 1, 4.
        if (imn < imx) {
            emit_pt(c, mn);
            emit_pt(c, mx_);
        } else {
            emit_pt(c, mx_);
            emit_pt(c, mn);
        }
        emit_pt(c, last);
    };
    for (int i = i0; i <= i1; ++i) {
        double pv, sv;
        if (i == i0 || i == i1)
            point(i, pv, sv);
        else {
            pv = p[i];
            sv = s[i];
        }
        if (std::isnan(sv))
            continue;
        // The shift matters for negative pixels: -0.5 becomes 99999.5, truncates to 99999 and
        // gives column -1, where plain truncation would give 0.
        const double pp = mp.px(pv);
        // floor() without a library call: shifted positive, truncation rounds down.
        const long c = long(std::clamp(pp, -far_px, far_px) + far_px) - long(far_px);
        const double sp = ms.px(sv);
        // Because p is ordered, a column's points are consecutive, so a change of column means the
        // previous one is complete.
        if (!open || c != col) {
            if (open)
                flush();
            open = true;
            col = c;
            first = last = mn = mx_ = sp;
            imn = imx = i;
            continue;
        }
        last = sp;
        if (sp < mn) {
            mn = sp;
            imn = i;
        }
        if (sp > mx_) {
            mx_ = sp;
            imx = i;
        }
    }
    // The last column has no successor to trigger its output.
    if (open)
        flush();
}

int ScopeChannel::nearest(const AxisMap& mx, const AxisMap& my, QPointF px, double max_px) const
{
    int lo = 0, hi = Count() - 1;
    if (x_order_ != 0 && hi >= 0) {
        // A negative scale reverses the two limits, and view_range() needs them ascending.
        double a = mx.value(px.x() - max_px), b = mx.value(px.x() + max_px);
        if (a > b)
            std::swap(a, b);
        view_range(x_, x_order_, a, b, lo, hi);
    }
    int best = -1;
    double best_d = max_px * max_px;
    for (int i = lo; i <= hi; ++i) {
        const double dx = mx.px(x_[i]) - px.x(), dy = my.px(y_[i]) - px.y();
        const double d = dx * dx + dy * dy;
        // Squared distances avoid a root. A NaN distance fails the comparison, and of equally near
        // points the later one wins.
        if (d <= best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

} // namespace sonavix
