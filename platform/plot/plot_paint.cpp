// Painting of the frame of a plot: background, grid, axes, title, legend, cursors, tool-bar
// buttons and the mouse feedback (hit point, trails, rubber band).
#include "platform/plot/plot_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>
#include <cmath>

namespace sonavix {

namespace {

// A grey that stands out from bg. Lightness runs from 0 to 255, so black (0) gets the light grey
// and white (255) the dark one.
QColor contrast(const QColor& bg)
{
    return bg.lightness() < 128 ? QColor(220, 220, 220) : QColor(60, 60, 60);
}

// Both limits are excluded, so a range of 0..10 gets no zero line on top of its own frame, while
// -1..10 does.
bool in_range(double v, const AxisMap& m)
{
    return v > m.lo && v < m.hi;
}

void magnifier(QPainter& p, const QRectF& r)
{
    const QRectF lens(r.left(), r.top(), r.width() * 0.65, r.height() * 0.65);
    p.drawEllipse(lens);
    // The handle starts on the rim of the lens: 0.35 of the size both ways is 0.35 * 1.414 = 0.495
    // along the diagonal, about the radius of 0.5.
    p.drawLine(lens.center() + QPointF(lens.width() * 0.35, lens.height() * 0.35), r.bottomRight());
}

void house(QPainter& p, const QRectF& r)
{
    const double mx = r.center().x();
    QPolygonF roof;
    roof << QPointF(r.left(), r.top() + r.height() * 0.45) << QPointF(mx, r.top())
         << QPointF(r.right(), r.top() + r.height() * 0.45);
    p.drawPolyline(roof);
    // The walls start where the roof ends, at 45 % of the height, and are inset by 18 % on each
    // side (0.18 + 0.64 + 0.18 = 1).
    p.drawRect(QRectF(r.left() + r.width() * 0.18, r.top() + r.height() * 0.45, r.width() * 0.64,
                      r.height() * 0.55));
}

// A small glyph for each tool-bar button, drawn with lines only.
void glyph(QPainter& p, const QString& caption, const QRectF& r)
{
    const QPointF c = r.center();
    const double w = r.width(), h = r.height();
    // The caption text itself selects the picture, so these strings must match the captions of the
    // buttons exactly. An unknown caption draws nothing and leaves a blank button.
    if (caption == QLatin1String("Copy")) {
        p.drawRect(QRectF(r.left(), r.top(), w * 0.6, h * 0.7));
        p.drawRect(QRectF(r.left() + w * 0.4, r.top() + h * 0.3, w * 0.6, h * 0.7));
    } else if (caption == QLatin1String("Print")) {
        p.drawRect(QRectF(r.left() + w * 0.2, r.top(), w * 0.6, h * 0.35));
        p.drawRect(QRectF(r.left(), r.top() + h * 0.35, w, h * 0.4));
        p.drawRect(QRectF(r.left() + w * 0.2, r.top() + h * 0.6, w * 0.6, h * 0.4));
    } else if (caption == QLatin1String("Save")) {
        p.drawRect(r);
        p.drawRect(QRectF(r.left() + w * 0.2, r.top(), w * 0.6, h * 0.35));
        p.drawRect(QRectF(r.left() + w * 0.15, r.top() + h * 0.55, w * 0.7, h * 0.45));
    } else if (caption == QLatin1String("Zoom XY")) {
        magnifier(p, r);
    } else if (caption == QLatin1String("Zoom mode")) {
        magnifier(p, r);
        const QRectF lens(r.left(), r.top(), w * 0.65, h * 0.65);
        const QPointF lc = lens.center();
        p.drawLine(lc - QPointF(w * 0.18, 0), lc + QPointF(w * 0.18, 0));
        p.drawLine(lc - QPointF(0, h * 0.18), lc + QPointF(0, h * 0.18));
    } else if (caption == QLatin1String("Zoom in") || caption == QLatin1String("Zoom out")) {
        // In little room the lens takes the whole area and the handle is dropped, so that the sign
        // stays readable. A button 16 wide leaves 16 - 2 * 4 = 8 for the glyph, which is small;
        // one 24 wide leaves 16, which is not.
        const bool small = w < 11;
        const QRectF lens = small ? r : QRectF(r.left(), r.top(), w * 0.65, h * 0.65);
        if (!small)
            magnifier(p, r);
        const QPointF lc = lens.center();
        const double s = lens.width() * (small ? 0.45 : 0.28);
        p.drawLine(lc - QPointF(s, 0), lc + QPointF(s, 0));
        if (caption == QLatin1String("Zoom in"))
            p.drawLine(lc - QPointF(0, s), lc + QPointF(0, s));
    } else if (caption == QLatin1String("Previous zoom") || caption == QLatin1String("Next zoom")) {
        // Mirrors the arrow about the centre: 1 points right, -1 points left.
        const double d = caption == QLatin1String("Next zoom") ? 1 : -1;
        p.drawLine(c - QPointF(d * w * 0.45, 0), c + QPointF(d * w * 0.45, 0));
        p.drawLine(c + QPointF(d * w * 0.45, 0), c + QPointF(d * w * 0.1, -h * 0.35));
        p.drawLine(c + QPointF(d * w * 0.45, 0), c + QPointF(d * w * 0.1, h * 0.35));
    } else if (caption == QLatin1String("Zoom off")) {
        house(p, r);
    }
}

} // namespace

// One line of text aligned in r, as drawText(r, flags, text) places it. Laying out text is the
// costly part of painting a plot, and its texts rarely change: each is laid out once per font.
void PlotWidget::drawTextCached(QPainter& p, const QRect& r, int flags, const QString& text) const
{
    if (text.isEmpty())
        return;
    // One cache per font (the title's and the axes' fonts alternate within a paint).
    QHash<QString, QStaticText>* cache = nullptr;
    for (auto& [font, texts] : text_caches_)
        if (font == p.font()) {
            cache = &texts;
            break;
        }
    if (!cache) {
        // At most four fonts are kept; a fifth drops all of them and starts anew.
        if (text_caches_.size() >= 4)
            text_caches_.clear();
        text_caches_.emplace_back(p.font(), QHash<QString, QStaticText>());
        cache = &text_caches_.back().second;
    }
    auto it = cache->find(text);
    if (it == cache->end()) {
        // Texts such as tick labels change with every zoom, so the cache is emptied when it grows
        // beyond 512 entries. This happens before the insertion, so the new entry survives and the
        // iterator returned by insert is valid.
        if (cache->size() > 512)
            cache->clear();
        QStaticText st(text);
        // Without this Qt would guess the format, and a label that looks like markup would not be
        // shown as typed.
        st.setTextFormat(Qt::PlainText);
        st.setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the text out in the painter's font, so that size() below measures in that font and
        // not in the default one.
        st.prepare(QTransform(), p.font());
        it = cache->insert(text, st);
    }
    const QSizeF sz = it->size();
    double x = r.left();
    // QRect::right() is left + width - 1, hence the + 1: with left 10, width 20 and a text 8 wide,
    // x is 29 + 1 - 8 = 22. Without an alignment flag the text starts at the top left; it is not
    // clipped to r.
    if (flags & Qt::AlignRight)
        x = r.right() + 1 - sz.width();
    else if (flags & Qt::AlignHCenter)
        x = r.left() + (r.width() - sz.width()) / 2.0;
    double y = r.top();
    if (flags & Qt::AlignBottom)
        y = r.bottom() + 1 - sz.height();
    else if (flags & Qt::AlignVCenter)
        y = r.top() + (r.height() - sz.height()) / 2.0;
    p.drawStaticText(QPointF(x, y), *it);
}

// The advance of a text in a font, as QFontMetrics gives it, measured once.
int PlotWidget::textAdvance(const QFont& font, const QString& text) const
{
    QHash<QString, int>* cache = nullptr;
    for (auto& [f, widths] : advance_caches_)
        if (f == font) {
            cache = &widths;
            break;
        }
    if (!cache) {
        // The same limits as in drawTextCached: four fonts, and about 512 texts for each.
        if (advance_caches_.size() >= 4)
            advance_caches_.clear();
        advance_caches_.emplace_back(font, QHash<QString, int>());
        cache = &advance_caches_.back().second;
    }
    auto it = cache->find(text);
    if (it == cache->end()) {
        if (cache->size() > 512)
            cache->clear();
        it = cache->insert(text, QFontMetrics(font).horizontalAdvance(text));
    }
    return *it;
}

// Lays the plot out for the given size, which need not be the widget's own. Without screen the
// mouse feedback is left out of the picture.
void PlotWidget::paintAll(QPainter& p, QSize size, bool screen) const
{
    paintFrame(p, frame(size), screen);
}

// Paints one laid-out frame from back to front. Later parts cover earlier ones, so the order
// matters: the grid lies under the data and the cursors over it.
void PlotWidget::paintFrame(QPainter& p, const PlotFrame& f, bool screen) const
{
    const QSize size = f.size;
    p.fillRect(QRect(QPoint(0, 0), size), tcolor_to_qcolor(color_));
    p.save();
    // Curves and cursor lines may run beyond the visible range; the clip cuts them off at the
    // plot's edge.
    p.setClipRect(f.plot);
    paintGrid(p, f);
    paintData(p, f);
    paintCursors(p, f);
    // Ends the clip, since the tick marks and labels painted next lie outside the plot rectangle.
    p.restore();
    paintAxes(p, f);
    paintTitle(p, f);
    paintLegend(p, f);
    if (!f.decor.isNull())
        paintDecor(p, f.decor);
    paintButtons(p, f);
    if (screen)
        paintMouseFeedback(p, f);
}

void PlotWidget::paintGrid(QPainter& p, const PlotFrame& f) const
{
    // ha is the axis that runs across the screen and va the one that runs up it. On a vertical
    // plot they trade places, and the maps hm and vm must be swapped along with them.
    const PlotAxis* ha = vertical() ? yaxis_ : xaxis_;
    const PlotAxis* va = vertical() ? xaxis_ : yaxis_;
    const AxisMap& hm = vertical() ? f.my : f.mx;
    const AxisMap& vm = vertical() ? f.mx : f.my;
    const QRectF r = f.plot;
    if (ha->GridVisible() && ha->GridStyle() != PlotEnums::psClear) {
        // Width 0 is a cosmetic pen: one pixel wide whatever the painter's scaling.
        p.setPen(QPen(tcolor_to_qcolor(ha->GridColor()), 0, pen_style(ha->GridStyle())));
        for (double v : f.hticks) {
            // Moves the line to the centre of a pixel column, 120.7 becoming 120.5, so it fills
            // one column instead of straddling two.
            const double x = std::floor(hm.px(v)) + 0.5;
            p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        }
    }
    if (va->GridVisible() && va->GridStyle() != PlotEnums::psClear) {
        p.setPen(QPen(tcolor_to_qcolor(va->GridColor()), 0, pen_style(va->GridStyle())));
        for (double v : f.vticks) {
            const double y = std::floor(vm.px(v)) + 0.5;
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        }
    }
    // Drawn after the grid, so it covers a grid line at the same place.
    if (ha->ZeroLineVisible() && in_range(0, hm)) {
        p.setPen(QPen(tcolor_to_qcolor(ha->ZeroLineColor()), 0));
        const double x = std::floor(hm.px(0)) + 0.5;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    if (va->ZeroLineVisible() && in_range(0, vm)) {
        p.setPen(QPen(tcolor_to_qcolor(va->ZeroLineColor()), 0));
        const double y = std::floor(vm.px(0)) + 0.5;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

// Paints the frame lines, tick marks and labels of both axes. Each tick in range gets its mark,
// but a label that would crowd the one before it is left out.
void PlotWidget::paintAxes(QPainter& p, const PlotFrame& f) const
{
    const PlotAxis* ha = vertical() ? yaxis_ : xaxis_;
    const PlotAxis* va = vertical() ? xaxis_ : yaxis_;
    const AxisMap& hm = vertical() ? f.my : f.mx;
    const AxisMap& vm = vertical() ? f.mx : f.my;
    const QFontMetrics fm(font());
    const QRect& r = f.plot;
    p.setFont(font());
    if (ha->Visible()) {
        p.setPen(QPen(tcolor_to_qcolor(ha->Color()), 0));
        // The frame lies one pixel outside the plot rectangle, so it covers no data.
        p.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
        p.drawLine(r.left(), r.top() - 1, r.right() + 1, r.top() - 1);
        // The last label drawn; a reversed axis draws its labels from right to left.
        int last_left = 1000000, last_right = -1000000;
        for (size_t i = 0; i < f.hticks.size(); ++i) {
            const double x = hm.px(f.hticks[i]);
            // The margin keeps a tick that rounding has pushed just past the edge.
            if (x < r.left() - 0.5 || x > r.right() + 1.5)
                continue;
            // Set again in each round, because drawing a label changes the pen to the font colour.
            p.setPen(QPen(tcolor_to_qcolor(ha->Color()), 0));
            p.drawLine(QPointF(x, r.bottom() + 1), QPointF(x, r.bottom() + 4));
            const int tw = textAdvance(p.font(), f.hlabels[int(i)]);
            int tx = int(std::lround(x)) - tw / 2;
            // Keeps the first and last labels inside the picture. The inner max stops the upper
            // bound from going below 0 when a label is wider than the picture.
            tx = std::clamp(tx, 0, std::max(0, f.size.width() - tw));
            // Skips a label less than 4 pixels from the last one drawn, on either side. After a
            // label at 100..130, one 30 wide at 132 is dropped, since 132 < 134 and 166 > 100. The
            // extreme start values let the first label through.
            if (tx < last_right + 4 && tx + tw + 4 > last_left)
                continue;
            last_left = tx;
            last_right = tx + tw;
            p.setPen(tcolor_to_qcolor(ha->TickFontColor()));
            drawTextCached(p, QRect(tx, r.bottom() + 5, tw, fm.height()), Qt::AlignCenter, f.hlabels[int(i)]);
        }
        if (!f.hlabel.isEmpty()) {
            p.setPen(tcolor_to_qcolor(ha->LabelFontColor()));
            drawTextCached(p, f.hlabel, Qt::AlignCenter, ha->Label());
        }
    }
    if (va->Visible()) {
        p.setPen(QPen(tcolor_to_qcolor(va->Color()), 0));
        p.drawLine(r.left() - 1, r.top() - 1, r.left() - 1, r.bottom() + 1);
        p.drawLine(r.right() + 1, r.top() - 1, r.right() + 1, r.bottom() + 1);
        // Stands for no label drawn yet; the test below compares only once a real position has
        // replaced it.
        double last_y = 1e12;
        for (size_t i = 0; i < f.vticks.size(); ++i) {
            const double y = vm.px(f.vticks[i]);
            if (y < r.top() - 0.5 || y > r.bottom() + 1.5)
                continue;
            p.setPen(QPen(tcolor_to_qcolor(va->Color()), 0));
            p.drawLine(QPointF(r.left() - 4, y), QPointF(r.left() - 1, y));
            // With a font 14 high and ticks 10 pixels apart, 100 is labelled, 90 is skipped, and
            // 80 is labelled again. The distance is absolute, so it works for a reversed axis too.
            if (last_y < 1e11 && std::abs(y - last_y) < fm.height())
                continue;
            last_y = y;
            p.setPen(tcolor_to_qcolor(va->TickFontColor()));
            const int ty = std::clamp(int(std::lround(y)) - fm.height() / 2, 0,
                                      std::max(0, f.size.height() - fm.height()));
            // The text is right-aligned to end just before the tick mark, which begins 4 pixels
            // left of the plot.
            drawTextCached(p, QRect(f.vaxis.left(), ty, r.left() - 5 - f.vaxis.left(), fm.height()),
                           Qt::AlignRight | Qt::AlignVCenter, f.vlabels[int(i)]);
        }
        if (!f.vlabel.isEmpty()) {
            p.save();
            p.setPen(tcolor_to_qcolor(va->LabelFontColor()));
            // With the origin at the label's bottom left corner, the turn by -90 degrees makes the
            // text read upwards. Width and height therefore change roles: an area 14 wide and 200
            // high becomes a text rectangle of 200 by 14. The restore below undoes both steps.
            p.translate(f.vlabel.left(), f.vlabel.bottom() + 1);
            p.rotate(-90);
            drawTextCached(p, QRect(0, 0, f.vlabel.height(), f.vlabel.width()), Qt::AlignCenter, va->Label());
            p.restore();
        }
    }
}

void PlotWidget::paintTitle(QPainter& p, const PlotFrame& f) const
{
    if (!title_->Visible() || title_->Text().isEmpty() || f.title.height() <= 0)
        return;
    p.setFont(titleFont());
    p.setPen(tcolor_to_qcolor(title_->FontColor()));
    // Centred over the whole width unless the tool bar or a control on the plot is in the way.
    QRect r(0, f.title.top(), f.size.width(), f.title.height());
    const int tw = textAdvance(titleFont(), title_->Text());
    // In a picture 400 wide, a title of 100 would take 150 to 250. If the free part of the band
    // begins at 160, the title is centred in that part instead.
    const int left = (f.size.width() - tw) / 2;
    if (left < f.title.left() || left + tw > f.title.right() + 1)
        r = f.title;
    drawTextCached(p, r, Qt::AlignCenter, title_->Text());
    p.setFont(font());
}

void PlotWidget::paintLegend(QPainter& p, const PlotFrame& f) const
{
    // The layout leaves this rectangle null when there is no legend to draw.
    if (f.legend.isNull())
        return;
    QList<LegendEntry> entries;
    legendEntries(entries);
    const QFontMetrics fm(font());
    p.setFont(font());
    // Each row is one font height. Its colour bar covers 2 to 16 pixels from the left edge, and
    // the name starts at 20.
    int y = f.legend.top() + 2;
    for (const auto& e : entries) {
        const QColor c = tcolor_to_qcolor(e.color);
        p.fillRect(QRect(f.legend.left() + 2, y + fm.height() / 2 - 2, 14, 4), c);
        p.setPen(tcolor_to_qcolor(legend_->FontColor()));
        drawTextCached(p, QRect(f.legend.left() + 20, y, f.legend.width() - 20, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, e.name);
        y += fm.height();
    }
}

void PlotWidget::paintButtons(QPainter& p, const PlotFrame& f) const
{
    if (f.buttons.empty())
        return;
    const QColor bg = tcolor_to_qcolor(color_);
    const QColor fg = contrast(bg);
    // The button face is set off from the background: lighter on a dark one, darker on a light
    // one.
    const QColor face = bg.lightness() < 128 ? bg.lighter(150) : bg.darker(110);
    // Antialiased buttons are costly to draw on every frame: each look is drawn once and kept.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    for (const auto& [b, r] : f.buttons) {
        const bool down = b == pressed_button_;
        // The key must hold everything that changes the picture, or a stale one would be shown.
        // The colours fg and face follow from bg, so bg is enough; the disabled look is applied
        // when drawing and needs no entry.
        const QString key = b->caption() + QLatin1Char('|') + QString::number(r.width()) + QLatin1Char('x') +
                            QString::number(r.height()) + QLatin1Char('|') + QString::number(bg.rgba()) +
                            QLatin1Char('|') + QString::number(down) + QLatin1Char('|') + QString::number(dpr);
        auto it = button_pictures_.find(key);
        if (it == button_pictures_.end()) {
            // The pixmap is sized in device pixels: 20 by 20 at a ratio of 1.5 gives 30 by 30.
            // Once the ratio is set on it, painting goes on in logical units.
            QPixmap pm(QSize(r.width(), r.height()) * dpr);
            pm.setDevicePixelRatio(dpr);
            pm.fill(Qt::transparent);
            QPainter bp(&pm);
            bp.setRenderHint(QPainter::Antialiasing, true);
            const QRectF br(0, 0, r.width(), r.height());
            bp.setPen(QPen(fg, 1));
            bp.setBrush(down ? face.darker(130) : face);
            // The inset of half a pixel keeps the whole 1 pixel outline inside the pixmap.
            bp.drawRoundedRect(br.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            bp.setBrush(Qt::NoBrush);
            bp.setPen(QPen(fg, 1.2));
            const double in = r.width() >= 16 ? 4 : 3;
            glyph(bp, b->caption(), br.adjusted(in, in, -in, -in));
            // Painting must be finished before the pixmap is copied into the cache.
            bp.end();
            if (button_pictures_.size() > 64)
                button_pictures_.clear();
            it = button_pictures_.insert(key, pm);
        }
        // A plot that takes no clicks shows its buttons faded, as every disabled control.
        const qreal opacity = p.opacity();
        if (!isEnabled())
            p.setOpacity(opacity * 0.35);
        p.drawPixmap(r.topLeft(), it.value());
        // Put back before the next button, or the fading would add up: the second button would get
        // 0.35 * 0.35, about 0.12.
        p.setOpacity(opacity);
    }
}

// Draws the lines and names of the visible cursors. It relies on the clip set by paintFrame, since
// a cursor may lie outside the current range.
void PlotWidget::paintCursors(QPainter& p, const PlotFrame& f) const
{
    const QFontMetrics fm(font());
    const QRectF r = f.plot;
    p.setFont(font());
    for (int i = 0; i < cursors_->Count(); ++i) {
        const PlotCursor* c = (*cursors_)[i];
        if (!c->Visible())
            continue;
        const QColor col = tcolor_to_qcolor(c->Color());
        p.setPen(QPen(col, std::max(1, c->LineWidth())));
        // xl is the line at the cursor's X and yl the one at its Y. On a vertical plot the X line
        // runs across the screen, so the kinds name directions of an upright plot.
        const bool xl = c->Kind() != PlotEnums::ckHorizontalLine;
        const bool yl = c->Kind() != PlotEnums::ckVerticalLine;
        const double ax = f.mx.px(c->X()), ay = f.my.px(c->Y());
        // ax runs across the screen's x unless the plot is vertical.
        const QPointF xa = vertical() ? QPointF(r.left(), ax) : QPointF(ax, r.top());
        const QPointF xb = vertical() ? QPointF(r.right(), ax) : QPointF(ax, r.bottom());
        const QPointF ya = vertical() ? QPointF(ay, r.top()) : QPointF(r.left(), ay);
        const QPointF yb = vertical() ? QPointF(ay, r.bottom()) : QPointF(r.right(), ay);
        if (xl)
            p.drawLine(xa, xb);
        if (yl)
            p.drawLine(ya, yb);
        // The places of the names come from the layout; a cursor without an entry there is drawn
        // without its name.
        for (const auto& [index, place] : f.names) {
            if (index != i)
                continue;
            p.setPen(col);
            // drawText takes the baseline, so the ascent is added to the top of the place.
            p.drawText(QPointF(place.left(), place.top() + fm.ascent()), c->Name());
        }
    }
}

void PlotWidget::paintMouseFeedback(QPainter& p, const PlotFrame& f) const
{
    if (drag_ == Drag::band) {
        // Normalized because the drag may run left or up from its start.
        QRect b = QRect(band_from_, band_to_).normalized();
        const bool zx = zoom_mode_ != PlotEnums::zmY, zy = zoom_mode_ != PlotEnums::zmX;
        // Tells which screen directions the band limits. When only X is zoomed on an upright plot,
        // horiz is true and vert false, so the band is stretched over the full height.
        const bool horiz = vertical() ? zy : zx, vert = vertical() ? zx : zy;
        if (!horiz)
            b.setLeft(f.plot.left()), b.setRight(f.plot.right());
        if (!vert)
            b.setTop(f.plot.top()), b.setBottom(f.plot.bottom());
        QColor c = tcolor_to_qcolor(zoom_color_);
        p.setPen(QPen(c, 1, Qt::DashLine));
        // The pen was made before this, so the outline stays opaque; only the fill becomes faint,
        // at 40 of 255.
        c.setAlpha(40);
        p.setBrush(c);
        // No clip is set at this stage, so a drag beyond the plot is cut off here.
        p.drawRect(b.intersected(f.plot));
        p.setBrush(Qt::NoBrush);
        return;
    }
    if (drag_ != Drag::none || !mouse_inside_ || !f.plot.contains(mouse_))
        return;
    // Spares the hit test when there is nothing to show for it.
    if (!hitpoint_->Visible() && !trails_->Visible())
        return;
    QPointF at;
    QString text;
    int color = hitpoint_->Color();
    if (!hitTest(f, mouse_, at, text, color))
        return;
    const QFontMetrics fm(font());
    p.setFont(font());
    if (trails_->Visible()) {
        p.setPen(QPen(tcolor_to_qcolor(trails_->Color()), 1, Qt::DashLine));
        p.drawLine(at, QPointF(f.plot.left(), at.y()));
        p.drawLine(at, QPointF(at.x(), f.plot.bottom()));
        // Converts the point back to axis values. They come as x and y of the axes, so a vertical
        // plot swaps them below to match the screen directions.
        const QPointF v = PixelToValue(at.x(), at.y());
        const PlotAxis* ha = vertical() ? yaxis_ : xaxis_;
        const PlotAxis* va = vertical() ? xaxis_ : yaxis_;
        const double hv = vertical() ? v.y() : v.x(), vv = vertical() ? v.x() : v.y();
        p.setPen(tcolor_to_qcolor(trails_->FontColor()));
        p.drawText(QPointF(at.x() + 2, f.plot.bottom() - 3), valueText(ha, hv));
        p.drawText(QPointF(f.plot.left() + 2, at.y() - 3), valueText(va, vv));
    }
    if (hitpoint_->Visible()) {
        const QColor mark = tcolor_to_qcolor(hitpoint_->ChannelColor() ? color : hitpoint_->Color());
        p.setPen(QPen(mark, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 4, 4);
        p.setPen(tcolor_to_qcolor(hitpoint_->FontColor()));
        // The text goes to the upper right of the point and moves to the other side where it would
        // leave the plot. With the point at 300, a text 60 wide and the right edge at 350, 308 +
        // 60 is too far, so it starts at 300 - 8 - 60 = 232.
        QPointF tp = at + QPointF(8, -8);
        const int tw = fm.horizontalAdvance(text);
        if (tp.x() + tw > f.plot.right())
            tp.setX(at.x() - 8 - tw);
        if (tp.y() - fm.ascent() < f.plot.top())
            tp.setY(at.y() + 8 + fm.ascent());
        p.drawText(tp, text);
    }
}

} // namespace sonavix
