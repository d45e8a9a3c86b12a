/*
 * Draws channels as curves over the shared plot, together with zones, ellipses, labels and links
 * between cursors or channels, and supplies the matching legend entries, data extent and hit test.
 * The base class calls in through its virtual hooks and hands over a PlotFrame, whose axis maps
 * turn values into pixels. During painting the curves are first converted into lines_, one entry
 * per channel, which the channel links and the curve drawing then share. The link painting
 * therefore depends on paintData having filled lines_ for the same frame.
 */
#include "platform/plot/scope.h"

#include <QPainter>
#include <cmath>

namespace sonavix {

namespace {
// Out of 255, so fills are about 35 % opaque and overlapping bands and the grid stay readable.
constexpr int band_alpha = 90;
constexpr double hit_px = 10;

QColor with_alpha(int tcolor, int alpha)
{
    QColor c = tcolor_to_qcolor(tcolor);
    c.setAlpha(alpha);
    return c;
}

QPen line_pen(int tcolor, int width, PlotEnums::LineStyle style = PlotEnums::psSolid)
{
    // Width 1 is drawn as a cosmetic pen: the fastest line of the raster engine.
    return QPen(tcolor_to_qcolor(tcolor), width <= 1 ? 0 : width, pen_style(style));
}
} // namespace

TSLScope::TSLScope(QWidget* parent)
    : PlotWidget(parent), channels_(new ScopeChannels(this)), cursor_links_(new sonavix::CursorLinks(this)),
      channel_links_(new sonavix::ChannelLinks(this)), zones_(new PlotZones(this, false)),
      ellipses_(new PlotZones(this, true)), labels_(new PlotLabels(this))
{
    // The zoom code uses xaxis_ without a null check, so the axis has to exist before any zoom or
    // paint.
    xaxis_ = new PlotAxis(this, 0, 0, 1024);
}

void TSLScope::setPointLimit(int n)
{
    point_limit_ = std::max(1, n);
}

// Joins the extents of the visible channels: -2..3 and 0..7 give -2..7. Each axis kind other than
// 0 takes the y extent. When no visible channel has an extent, lo and hi stay untouched and the
// result is false.
bool TSLScope::dataExtent(int axis_kind, double& lo, double& hi) const
{
    bool any = false;
    for (int i = 0; i < channels_->Count(); ++i) {
        const ScopeChannel* c = (*channels_)[i];
        double a, b;
        if (!c->Visible() || !(axis_kind == 0 ? c->xExtent(a, b) : c->yExtent(a, b)))
            continue;
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    return any;
}

// The order of the calls is the stacking order: zones, ellipses and cursor bands lie under the
// curves, labels and measure lines on top of them.
void TSLScope::paintData(QPainter& p, const PlotFrame& f) const
{
    paintZones(p, f, zones_);
    paintZones(p, f, ellipses_);
    paintCursorLinks(p, f, true);

    const int n = channels_->Count();
    // Hidden channels keep an empty entry, so an index into lines_ is also the channel index that
    // the channel links refer to.
    lines_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const ScopeChannel* c = (*channels_)[i];
        if (c->Visible())
            c->polyline(f.mx, f.my, lines_[size_t(i)]);
        else
            lines_[size_t(i)].clear();
    }
    // Has to come after the loop that fills lines_ and before the curves, which would otherwise be
    // covered by the fill.
    paintChannelLinks(p, f);
    for (int i = 0; i < n; ++i) {
        const ScopeChannel* c = (*channels_)[i];
        const auto& pts = lines_[size_t(i)];
        if (!c->Visible() || pts.empty())
            continue;
        // A single point makes no line; it shows only if the channel's points are visible.
        if (c->LineStyle() != PlotEnums::psClear && pts.size() > 1) {
            p.setPen(line_pen(c->Color(), c->LineWidth(), c->LineStyle()));
            p.drawPolyline(pts.data(), int(pts.size()));
        }
        if (c->PointsVisible()) {
            const QColor col = tcolor_to_qcolor(c->Color());
            // The size is the reach to each side of the centre: 2 gives a square of 5 by 5 pixels.
            const int s = std::max(1, c->PointSize());
            for (const QPointF& q : pts)
                p.fillRect(QRectF(q.x() - s, q.y() - s, 2 * s + 1, 2 * s + 1), col);
        }
    }
    paintLabels(p, f);
    paintCursorLinks(p, f, false);
}

void TSLScope::paintZones(QPainter& p, const PlotFrame& f, const PlotZones* zones) const
{
    for (int i = 0; i < zones->Count(); ++i) {
        const PlotZone* z = (*zones)[i];
        if (!z->Visible())
            continue;
        // The corners may come in either order, and pixel y grows downwards, so the rectangle can
        // start out with negative width or height.
        const QRectF r = QRectF(QPointF(f.mx.px(z->X1()), f.my.px(z->Y1())),
                                QPointF(f.mx.px(z->X2()), f.my.px(z->Y2())))
                             .normalized();
        p.setPen(line_pen(z->LineColor(), z->LineWidth()));
        p.setBrush(with_alpha(z->Color(), band_alpha));
        if (zones->ellipses())
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    // Without this, shapes drawn later with the same painter would be filled too.
    p.setBrush(Qt::NoBrush);
}

// Runs twice per paint: with bands set it fills the areas between the cursors, otherwise it draws
// the measure lines with their texts.
void TSLScope::paintCursorLinks(QPainter& p, const PlotFrame& f, bool bands) const
{
    const QRectF r = f.plot;
    const QFontMetrics fm(font());
    for (int i = 0; i < cursor_links_->Count(); ++i) {
        const CursorLink* l = (*cursor_links_)[i];
        const PlotCursor* a = (*Cursors())[l->FirstIndex()];
        const PlotCursor* b = (*Cursors())[l->SecondIndex()];
        if (!l->Visible() || !a || !b)
            continue;
        const double x1 = f.mx.px(a->X()), x2 = f.mx.px(b->X());
        const double y1 = f.my.px(a->Y()), y2 = f.my.px(b->Y());
        // The first cursor's kind decides the shape for the whole link; the kind of the second is
        // not looked at.
        const PlotEnums::CursorKind kind = a->Kind();
        if (bands) {
            if (!l->SelectionVisible())
                continue;
            QRectF band;
            if (kind == PlotEnums::ckVerticalLine)
                band = QRectF(QPointF(x1, r.top()), QPointF(x2, r.bottom()));
            else if (kind == PlotEnums::ckHorizontalLine)
                band = QRectF(QPointF(r.left(), y1), QPointF(r.right(), y2));
            else
                band = QRectF(QPointF(x1, y1), QPointF(x2, y2));
            p.fillRect(band.normalized(), with_alpha(l->SelectionColor(), band_alpha));
            continue;
        }
        if (!l->MeasureLineVisible())
            continue;
        p.setPen(line_pen(l->Color(), l->LineWidth()));
        QPointF from, to;
        QString text;
        if (kind == PlotEnums::ckVerticalLine) {
            // The line runs at half the height of the plot, and the text is the signed distance,
            // second minus first: cursors at 5 and 2 give -3.
            from = QPointF(x1, r.center().y());
            to = QPointF(x2, r.center().y());
            text = valueText(XAxis(), b->X() - a->X());
        } else if (kind == PlotEnums::ckHorizontalLine) {
            from = QPointF(r.center().x(), y1);
            to = QPointF(r.center().x(), y2);
            text = valueText(YAxis(), b->Y() - a->Y());
        } else {
            from = QPointF(x1, y1);
            to = QPointF(x2, y2);
            text = QStringLiteral("(%1 : %2)").arg(valueText(XAxis(), b->X() - a->X()),
                                                   valueText(YAxis(), b->Y() - a->Y()));
        }
        p.drawLine(from, to);
        p.setPen(tcolor_to_qcolor(l->Color()));
        const QPointF mid = (from + to) / 2;
        // Centres the text on the middle of the line, with the baseline 3 pixels above it; a text
        // 40 pixels wide starts 20 to the left.
        p.drawText(QPointF(mid.x() - fm.horizontalAdvance(text) / 2.0, mid.y() - 3), text);
    }
}

// Works on the pixel curves in lines_, not on the channels, so a link to a hidden or empty
// channel, or to an index out of range, draws nothing.
void TSLScope::paintChannelLinks(QPainter& p, const PlotFrame&) const
{
    for (int i = 0; i < channel_links_->Count(); ++i) {
        const ChannelLink* l = (*channel_links_)[i];
        const int a = l->FirstIndex(), b = l->SecondIndex();
        if (!l->Visible() || a < 0 || b < 0 || a >= int(lines_.size()) || b >= int(lines_.size()))
            continue;
        const auto& la = lines_[size_t(a)];
        const auto& lb = lines_[size_t(b)];
        if (la.empty() || lb.empty())
            continue;
        QPolygonF poly;
        poly.reserve(qsizetype(la.size() + lb.size()));
        for (const QPointF& q : la)
            poly << q;
        // The second curve is appended backwards so that the outline runs round the area: a0 a1 a2
        // b2 b1 b0. In forward order the polygon would cross itself.
        for (auto it = lb.rbegin(); it != lb.rend(); ++it)
            poly << *it;
        p.setPen(Qt::NoPen);
        p.setBrush(with_alpha(l->Color(), band_alpha));
        p.drawPolygon(poly);
        p.setBrush(Qt::NoBrush);
        p.setPen(line_pen(l->Color(), l->LineWidth()));
        // The fill has no outline, so only the two ends are closed with lines; the sides are the
        // curves themselves.
        p.drawLine(la.front(), lb.front());
        p.drawLine(la.back(), lb.back());
    }
}

void TSLScope::paintLabels(QPainter& p, const PlotFrame& f) const
{
    const QFontMetrics fm(font());
    p.setFont(font());
    for (int i = 0; i < labels_->Count(); ++i) {
        const PlotLabel* l = (*labels_)[i];
        if (!l->Visible() || l->Text().isEmpty())
            continue;
        p.setPen(tcolor_to_qcolor(l->FontColor()));
        // drawText expects the baseline, so adding the ascent puts the top left of the text at the
        // label's position: y 100 with ascent 12 gives 112.
        p.drawText(QPointF(f.mx.px(l->X()), f.my.px(l->Y()) + fm.ascent()), l->Text());
    }
}

// The order of the blocks is the order in the legend. Hidden items are left out, and each group
// has its own switch.
void TSLScope::legendEntries(QList<LegendEntry>& out) const
{
    const PlotLegend* lg = Legend();
    if (lg->ShowChannels()) {
        for (int i = 0; i < channels_->Count(); ++i) {
            const ScopeChannel* c = (*channels_)[i];
            if (c->Visible())
                out.push_back({c->Name(), c->Color()});
        }
    }
    if (lg->ShowChannelLinks()) {
        for (int i = 0; i < channel_links_->Count(); ++i) {
            const ChannelLink* l = (*channel_links_)[i];
            if (l->Visible())
                out.push_back({l->Name(), l->Color()});
        }
    }
    PlotWidget::legendEntries(out); // cursors
    if (lg->ShowCursorLinks()) {
        for (int i = 0; i < cursor_links_->Count(); ++i) {
            const CursorLink* l = (*cursor_links_)[i];
            // The entry takes the colour of the band when there is one, otherwise that of the
            // measure line.
            if (l->Visible())
                out.push_back({l->Name(), l->SelectionVisible() ? l->SelectionColor() : l->Color()});
        }
    }
    for (const auto& [zones, show] : {std::pair{zones_, lg->ShowZones()}, std::pair{ellipses_, lg->ShowEllipses()}}) {
        if (!show)
            continue;
        for (int i = 0; i < zones->Count(); ++i) {
            const PlotZone* z = (*zones)[i];
            if (z->Visible())
                out.push_back({z->Name(), z->Color()});
        }
    }
    if (lg->ShowLabels()) {
        for (int i = 0; i < labels_->Count(); ++i) {
            const PlotLabel* l = (*labels_)[i];
            if (l->Visible())
                out.push_back({l->Name(), l->FontColor()});
        }
    }
}

// Each visible channel offers its nearest point and the closest of these wins. The outputs are
// written only when a point is found.
bool TSLScope::hitTest(const PlotFrame& f, QPointF mouse, QPointF& at, QString& text, int& color) const
{
    // Squared distances avoid the root. The extra 1 lets a point exactly 10 pixels away pass the
    // strict comparison: 100 is below 101.
    double best = hit_px * hit_px + 1;
    bool found = false;
    for (int i = 0; i < channels_->Count(); ++i) {
        const ScopeChannel* c = (*channels_)[i];
        if (!c->Visible())
            continue;
        const int k = c->nearest(f.mx, f.my, mouse, hit_px);
        if (k < 0)
            continue;
        const QPointF q(f.mx.px(c->XData()[size_t(k)]), f.my.px(c->YData()[size_t(k)]));
        const double d = (q.x() - mouse.x()) * (q.x() - mouse.x()) + (q.y() - mouse.y()) * (q.y() - mouse.y());
        // At equal distance the channel with the lower index keeps the hit.
        if (d >= best)
            continue;
        best = d;
        found = true;
        at = q;
        color = c->Color();
        text = QStringLiteral("(%1 : %2)").arg(valueText(XAxis(), c->XData()[size_t(k)]),
                                               valueText(YAxis(), c->YData()[size_t(k)]));
    }
    return found;
}

} // namespace sonavix
