/*
 * Works out the range an axis shows, changes it by zooming, and turns it into tick values and
 * label texts. There are two ranges: the home range read from the two limits, and a zoom range
 * that replaces it while zoomed_ is set. A zoom is built as a small function that the plot's
 * zoomAction receives, or that runs directly when the axis has no plot. For drawing, ticks picks
 * the values and the step, and tickText needs that same step to choose the decimals.
 */
#include "platform/plot/plot_axis.h"

#include "platform/plot/plot_widget.h"

#include <QMetaMethod>
#include <cmath>

namespace sonavix {

// A default QLocale takes the application's default locale at the time of the call, so a changed
// default applies to the next text formatted.
QLocale plot_locale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

PlotAxisLimit::PlotAxisLimit(PlotAxis* axis, bool is_max) : PlotPart(axis), axis_(axis), is_max_(is_max), data_(0)
{
}

double PlotAxisLimit::Value() const
{
    if (axis_->zoomed_)
        return is_max_ ? axis_->zoom_hi_ : axis_->zoom_lo_;
    return DataValue();
}

void PlotAxisLimit::setValue(double v)
{
    // While zoomed, only the zoom bound changes, so ZoomOff still finds the old home limit.
    if (!axis_->zoomed_) {
        setDataValue(v);
        return;
    }
    (is_max_ ? axis_->zoom_hi_ : axis_->zoom_lo_) = v;
    changed();
}

double PlotAxisLimit::DataValue() const
{
    double lo, hi;
    // data_ stays in place while scaling is automatic, and serves again when there is no data or
    // auto_ is switched off.
    if (auto_ && axis_->data_extent(lo, hi))
        return is_max_ ? hi : lo;
    return data_;
}

void PlotAxisLimit::setDataValue(double v)
{
    if (data_ == v)
        return;
    data_ = v;
    changed();
}

void PlotAxisLimit::setAutoScale(bool on)
{
    if (auto_ == on)
        return;
    auto_ = on;
    changed();
}

PlotAxis::PlotAxis(QObject* parent, int kind, double lo, double hi)
    : PlotPart(parent), kind_(kind), min_(new PlotAxisLimit(this, false)),
      max_(new PlotAxisLimit(this, true)), toolbar_(new AxisToolBar(this))
{
    // Written straight to the fields, so construction sends no changed().
    min_->data_ = lo;
    max_->data_ = hi;
}

namespace {
// Makes lo < hi for any input: 10..2 becomes 2..10, 5..5 becomes 4.5..5.5, 0..0 becomes -1..1, and
// a limit that is not finite gives 0..1.
void order_and_widen(double& lo, double& hi)
{
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
        return;
    }
    if (lo > hi)
        std::swap(lo, hi);
    if (hi - lo <= std::abs(hi) * 1e-15 || hi == lo) {
        const double d = lo == 0 ? 1 : std::abs(lo) * 0.1;
        lo -= d;
        hi += d;
    }
}
} // namespace

void PlotAxis::homeRange(double& lo, double& hi) const
{
    lo = min_->DataValue();
    hi = max_->DataValue();
    order_and_widen(lo, hi);
}

void PlotAxis::currentRange(double& lo, double& hi) const
{
    if (!zoomed_) {
        homeRange(lo, hi);
        return;
    }
    lo = zoom_lo_;
    hi = zoom_hi_;
    order_and_widen(lo, hi);
}

bool PlotAxis::data_extent(double& lo, double& hi) const
{
    const PlotWidget* w = plot();
    return w && w->dataExtent(kind_, lo, hi);
}

void PlotAxis::zoom_view(bool zoomed, double lo, double hi)
{
    zoomed_ = zoomed;
    zoom_lo_ = lo;
    zoom_hi_ = hi;
    changed();
}

void PlotAxis::ZoomTo(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return;
    if (a > b)
        std::swap(a, b);
    // Too narrow a range is widened about its centre: with a minimum span of 2, 3..4 becomes
    // 2.5..4.5. A negative minimum counts as 0, and then only an empty range is widened.
    const double span = std::max(min_zoom_span_, 0.0);
    if (b - a < span || b == a) {
        const double c = (a + b) / 2;
        const double h = span > 0 ? span / 2 : std::max(std::abs(c) * 1e-12, 1e-300);
        a = c - h;
        b = c + h;
    }
    auto f = [this, a, b] { zoom_view(true, a, b); };
    if (PlotWidget* w = plot())
        w->zoomAction(f);
    else
        f();
}

void PlotAxis::ZoomIn()
{
    double lo, hi;
    currentRange(lo, hi);
    // Keeps the middle half: 0..8 gives c = 4, h = 2 and so 2..6.
    const double c = (lo + hi) / 2, h = (hi - lo) / 4;
    ZoomTo(c - h, c + h);
}

void PlotAxis::ZoomOut()
{
    double lo, hi;
    currentRange(lo, hi);
    // Doubles the range about its centre: 2..6 gives 0..8, which undoes ZoomIn apart from
    // rounding.
    const double c = (lo + hi) / 2, h = hi - lo;
    ZoomTo(c - h, c + h);
}

void PlotAxis::ZoomOff()
{
    auto f = [this] { zoom_view(false, zoom_lo_, zoom_hi_); };
    if (PlotWidget* w = plot())
        w->zoomAction(f);
    else
        f();
}

std::vector<double> PlotAxis::ticks(double pixels, double min_spacing_px, double& step) const
{
    double lo, hi;
    currentRange(lo, hi);
    // At least one interval is assumed, so a tiny axis causes no division by zero.
    const double n_max = std::max(1.0, std::floor(pixels / std::max(min_spacing_px, 1.0)));
    const double raw = (hi - lo) / n_max;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    // Rounds the raw step up to 1, 2, 5 or 10 times a power of ten. A range of 0..10 on 500 pixels
    // with 60 pixel spacing allows 8 intervals; the raw step 1.25 becomes 2, with ticks 0, 2, 4,
    // 6, 8, 10.
    step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * mag;
    std::vector<double> out;
    if (!std::isfinite(step) || step <= 0)
        return out;
    // The tolerance keeps a tick that lies on the lower limit when rounding puts lo / step just
    // above a whole number.
    const double first = std::ceil(lo / step - 1e-9);
    for (int i = 0; i < 1000; ++i) {
        // Computed from the index, not by adding up steps, so rounding errors do not grow along
        // the axis.
        double v = (first + i) * step;
        if (v > hi + step * 1e-9)
            break;
        if (std::abs(v) < step * 1e-9)
            v = 0;
        out.push_back(v);
    }
    return out;
}

QString PlotAxis::formatValue(double v, double step) const
{
    const QLocale loc = plot_locale();
    switch (format_kind_) {
    case PlotEnums::fkFixed:
        return loc.toString(v, 'f', std::clamp(digits_, 0, 15));
    case PlotEnums::fkExponent:
        return loc.toString(v, 'E', std::clamp(precision_ - 1, 0, 15));
    case PlotEnums::fkGeneral:
        break;
    }
    if (v == 0)
        v = 0; // no "-0"
    if (step <= 0 || !std::isfinite(step))
        return v == 0 ? QStringLiteral("0") : loc.toString(v, 'g', std::clamp(std::max(precision_, 4), 1, 15));
    // As many decimals as the step needs (0.25 -> 2); exponent form for extreme magnitudes.
    int decimals = 0;
    while (decimals < 12) {
        const double s = step * std::pow(10.0, decimals);
        if (s >= 0.5 && std::abs(s - std::round(s)) < 1e-6 * s)
            break;
        ++decimals;
    }
    // A step of 1e-7 needs 7 decimals, so its labels take exponent form.
    if (decimals > 6 || std::abs(v) >= 1e7)
        return loc.toString(v, 'E', std::clamp(precision_ - 1, 0, 15));
    return loc.toString(v, 'f', decimals);
}

QString PlotAxis::tickText(double v, double step) const
{
    QString text = formatValue(v, step);
    static const QMetaMethod custom = QMetaMethod::fromSignal(&PlotAxis::CustomLabel);
    // The listener gets a pointer to a local string, so it must run within the emit; a queued call
    // would come after the string is gone.
    if (isSignalConnected(custom))
        emit const_cast<PlotAxis*>(this)->CustomLabel(v, &text);
    return text;
}

} // namespace sonavix
