// Drawing of the diagram: axis boxes, captions, background grid, lines and bars.
#include "stagelib/diagram/k_diax.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

using sonavix::to_qcolor;

namespace {

// Clamps before converting, because a double outside the int range has no defined int value;
// points far outside the axis bounds would otherwise reach that. Halves go to the even number in
// the default rounding mode, so 2.5 gives 2.
int rnd(double v) { return int(std::clamp(std::nearbyint(v), -1e6, 1e6)); }

// The flat cap keeps thick lines from extending past their end points, as Qt's default square cap
// would.
QPen line_pen(QColor c, int width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(c);
    p.setWidth(width);
    p.setStyle(style);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// Logarithm of the y axis; values <= 0 count as -1e10.
double lg(double v) { return v > 0 ? std::log10(v) : -1e10; }

} // namespace

// Redraws the four axis and caption images and then the plot background. Each box image is
// recreated at its box's current size, at least 1 x 1, because QPainter cannot paint on a null
// image. Tick and grid positions use the same divisions of fdbw - 1 and fdbh - 1, so a change to
// one must be made to the other.
void Tdiax_n0::paint_axes_and_background()
{
    const QColor back = to_qcolor(fcolor);
    const QColor black(0, 0, 0);
    TAchse& xa = *fx;
    TAchse& ya = *fy;

    // x axis box
    {
        QImage& img = fbox_x->image;
        img = QImage(std::max(fbox_x->width(), 1), std::max(fbox_x->height(), 1), QImage::Format_RGB32);
        img.fill(back);
        if (fx_visible) {
            QPainter g(&img);
            g.setFont(fx_font);
            const int w = xa.Linienbreite();
            g.setPen(line_pen(black, w));
            // Starts left of the plot by the y axis line's width, so that the two axis lines meet
            // in the corner.
            g.drawLine(fy_width - ya.Linienbreite(), w - 1, img.width() - fx_over - 1, w - 1);
            g.setPen(line_pen(black, xa.Tickbreite()));
            // Tickanzahl counts only the inner ticks, so n is the number of intervals and the loop
            // draws both ends as well. The default axis 0..5 with 4 ticks gives n = 5 and the
            // values 0, 1, 2, 3, 4, 5.
            const int n = xa.Tickanzahl() + 1;
            const QFontMetrics fm(fx_font);
            for (int i = 0; i <= n; ++i) {
                const double v = xa.Minimum() + (xa.Maximum() - xa.Minimum()) * i / n;
                // The plot begins fy_width pixels into this box. Dividing fdbw - 1 puts the last
                // tick on the plot's last column: with fdbw = 501 and n = 5 the ticks are 100
                // pixels apart.
                const int x = fy_width + rnd(double(i) * (fdbw - 1) / n);
                if (xa.show_numbers()) {
                    const QString t = x_label(v);
                    const int tw = fm.horizontalAdvance(t);
                    g.drawText(x - tw / 2, xa.Ticklaenge() + xa.Linienbreite() + 2 + fm.ascent(), t);
                }
                g.drawLine(x, xa.Linienbreite(), x, xa.Ticklaenge() + xa.Linienbreite());
                const int z = xa.Zwischenticks();
                // The last tick has no interval after it, so it gets no intermediate ticks.
                if (i <= xa.Tickanzahl() && z > 0) {
                    for (int k = 1; k <= z; ++k) {
                        // z ticks cut the interval into z + 1 parts: 100 pixels with z = 4 gives a
                        // half-length tick every 20 pixels.
                        const int xm = x + rnd(double(k) * (fdbw - 1) / n / (z + 1));
                        g.drawLine(xm, xa.Linienbreite(), xm, xa.Linienbreite() + xa.Ticklaenge() / 2);
                    }
                }
            }
        }
    }
    // x caption: right-aligned, 5 pixels from the right end
    {
        QImage& img = fbox_xcap->image;
        img = QImage(std::max(fbox_xcap->width(), 1), std::max(fbox_xcap->height(), 1), QImage::Format_RGB32);
        img.fill(back);
        if (!xa.achslabel().isEmpty()) {
            QPainter g(&img);
            g.setFont(fx_font);
            g.setPen(black);
            const QFontMetrics fm(fx_font);
            g.drawText(img.width() - 5 - fm.horizontalAdvance(xa.achslabel()), fm.ascent(), xa.achslabel());
        }
    }
    // y axis box
    {
        QImage& img = fbox_y->image;
        img = QImage(std::max(fbox_y->width(), 1), std::max(fbox_y->height(), 1), QImage::Format_RGB32);
        img.fill(back);
        if (fy_visible) {
            QPainter g(&img);
            g.setFont(fy_font);
            const int w = ya.Linienbreite();
            const int bw = img.width(), bh = img.height();
            g.setPen(line_pen(black, w));
            g.drawLine(bw - w + 1, fy_over + 1, bw - w + 1, bh - xa.Ticklaenge());
            g.setPen(line_pen(black, ya.Tickbreite()));
            const int n = ya.Tickanzahl() + 1;
            const QFontMetrics fm(fy_font);
            const bool logy = ya.Art() == logarithmisch;
            for (int i = 0; i <= n; ++i) {
                // On a logarithmic axis the exponent is divided evenly: 1..1000 with 2 inner ticks
                // gives 1, 10, 100, 1000.
                double v;
                if (logy)
                    v = std::pow(10.0, lg(ya.Minimum()) + (lg(ya.Maximum()) - lg(ya.Minimum())) * i / n);
                else
                    v = ya.Minimum() + (ya.Maximum() - ya.Minimum()) * i / n;
                // Counts upwards from the plot's bottom row, which lies Ticklaenge + 1 pixels
                // above the end of this box; the x axis tick length therefore shifts the y ticks
                // as well.
                const int y = bh - xa.Ticklaenge() - rnd(double(i) * (fdbh - 1) / n) - 1;
                const QString t = y_label(v);
                if (!t.isEmpty()) {
                    const int right = bw - (ya.Ticklaenge() + ya.Linienbreite() + 4);
                    // drawText takes the baseline, so half the height is subtracted and the ascent
                    // added to centre the label on its tick. Labels end at a common right edge,
                    // clear of the ticks.
                    g.drawText(right - fm.horizontalAdvance(t), y - fm.height() / 2 + fm.ascent(), t);
                }
                const int x0 = bw - ya.Linienbreite() - 1;
                g.drawLine(x0, y, x0 - ya.Ticklaenge(), y);
                const int z = ya.Zwischenticks();
                if (i <= ya.Tickanzahl() && z > 0) {
                    for (int k = 1; k <= z; ++k) {
                        // Spaced evenly in pixels, so on a logarithmic axis a single tick between
                        // 1 and 10 stands at about 3.16.
                        const int ym = y - rnd(double(k) * (fdbh - 1) / n / (z + 1));
                        g.drawLine(x0, ym, x0 - ya.Ticklaenge() / 2, ym);
                    }
                }
            }
        }
    }
    // y caption at (5, 0)
    {
        QImage& img = fbox_ycap->image;
        img = QImage(std::max(fbox_ycap->width(), 1), std::max(fbox_ycap->height(), 1), QImage::Format_RGB32);
        img.fill(back);
        if (!ya.achslabel().isEmpty()) {
            QPainter g(&img);
            g.setFont(fy_font);
            g.setPen(black);
            g.drawText(5, QFontMetrics(fy_font).ascent(), ya.achslabel());
        }
    }
    // background: grid and frame
    {
        fbuffer.fill(back);
        QPainter g(&fbuffer);
        g.setPen(line_pen(QColor(128, 128, 128), 1, Qt::DotLine));
        if (xa.Gitterlinien()) {
            const int n = xa.Tickanzahl() + 1;
            // Column 0 is left out while the y axis is shown.
            for (int i = fy_visible ? 1 : 0; i <= n; ++i) {
                const int x = rnd(double(fdbw - 1) * i / n);
                g.drawLine(x, 0, x, fdbh - 1);
            }
        }
        if (ya.Gitterlinien()) {
            const int n = ya.Tickanzahl() + 1;
            // Rows count from the top here, so i = n is the bottom row; it is left out while the x
            // axis is shown.
            const int last = fx_visible ? ya.Tickanzahl() : n;
            for (int i = 0; i <= last; ++i) {
                const int y = rnd(double(fdbh - 1) * i / n);
                g.drawLine(0, y, fdbw - 1, y);
            }
        }
        // Top and right edges belong to every frame; the bottom and left edges are drawn only
        // where no axis is shown.
        if (frahmen) {
            g.setPen(line_pen(black, 1));
            g.drawLine(0, 0, fdbw - 1, 0);
            g.drawLine(fdbw - 1, 0, fdbw - 1, fdbh - 1);
            if (!fx_visible)
                g.drawLine(0, fdbh - 1, fdbw - 1, fdbh - 1);
            if (!fy_visible)
                g.drawLine(0, 0, 0, fdbh - 1);
        }
    }
    // Copied before any series is drawn, so it holds only the grid and frame.
    fbackground = fbuffer.copy();
}

// Turns each visible series into pixel points and draws them as a line, as dots or as both. With
// skip_bars, series 1 and 2 are left out, the two that draw_bars handles. The x position is linear
// whatever the x axis's Art; only y follows a logarithmic axis.
void Tdiax_n0::draw_lines(QImage& img, bool skip_bars)
{
    QPainter g(&img);
    const double xmin = fx->Minimum(), xmax = fx->Maximum();
    const double ymin = fy->Minimum(), ymax = fy->Maximum();
    const bool logy = fy->Art() == logarithmisch;
    // Data units per pixel: 0..5 over fdbw = 501 gives 0.01, so x = 2.5 lands on column 250. The
    // test avoids dividing by zero for a plot one pixel wide.
    const double sx = fdbw > 1 ? (xmax - xmin) / (fdbw - 1) : 1.0;
    std::vector<QPoint> pts;
    for (int i = 1; i <= fanzahl; ++i) {
        if (skip_bars && i <= 2)
            continue;
        TDaten& s = Daten(i);
        if (!s.visible())
            continue;
        QPen pen(to_qcolor(s.Color()));
        pen.setWidth(s.Breite());
        pen.setStyle(s.Style());
        g.setPen(pen);
        g.setBrush(Qt::NoBrush);
        pts.clear();
        // stopp is exclusive, and Drawfak thins the points: 0 to 10 in steps of 4 takes 0, 4 and
        // 8. set_Drawfak keeps the step at 1 or more, which lets the loop end.
        for (int k = s.startp(); k < s.stopp(); k += s.Drawfak()) {
            const double xv = s.x[std::size_t(k)], yv = s.y[std::size_t(k)];
            // Equal x bounds make sx zero; all points then fall on column 0.
            const int px = sx != 0 ? rnd((xv - xmin) / sx) : 0;
            // Row 0 is the maximum, so the fraction is inverted. On a logarithmic axis, values
            // below the minimum go to row fdbh, just under the plot, which also covers zero and
            // negative values when the minimum is 1.
            int py;
            if (!logy)
                py = rnd((1 - (yv - ymin) / (ymax - ymin)) * (fdbh - 1));
            else if (yv >= ymin)
                py = rnd((1 - (lg(yv) - lg(ymin)) / (lg(ymax) - lg(ymin))) * (fdbh - 1));
            else
                py = fdbh;
            pts.emplace_back(px, py);
        }
        if (s.lineStyle() == Linie || s.lineStyle() == LuP)
            g.drawPolyline(pts.data(), int(pts.size()));
        if (s.lineStyle() == Punkt || s.lineStyle() == LuP)
            for (const QPoint& p : pts)
                g.drawEllipse(p, 2, 2);
    }
}

// Draws series 1 and 2 as bars standing on the plot's bottom row. When both are visible their bars
// alternate, one slot each per point; a single visible series takes every slot.
void Tdiax_n0::draw_bars(QImage& img)
{
    TDaten& s1 = Daten(1);
    TDaten& s2 = Daten(2);
    const int n = (s1.visible() && s2.visible()) ? 2 : 1;
    // The count of series 1 applies to both series, so nothing is drawn when series 1 has no
    // points, even if series 2 has some.
    const int N = s1.Punktanzahl();
    if (N < 1)
        return;
    // One series of one point has a single slot: it spans the whole width.
    const int nslots = std::max(n * N - 1, 1);
    const double ymin = fy->Minimum(), ymax = fy->Maximum();
    QPainter g(&img);
    // An outline would make each bar a pixel larger than its rectangle.
    g.setPen(Qt::NoPen);
    for (int ser = 1; ser <= 2; ++ser) {
        TDaten& s = ser == 1 ? s1 : s2;
        if (!s.visible())
            continue;
        g.setBrush(to_qcolor(s.Color()));
        for (int i = 0; i < N; ++i) {
            // With both visible, point 1 of series 1 takes slot 2 and point 1 of series 2 takes
            // slot 3; alone, either series uses slot i.
            const int slot = n * i + (ser == 2 && n == 2 ? 1 : 0);
            const int left = rnd(double(slot) / nslots * (fdbw - 1));
            const int right = rnd(double(slot + 1) / nslots * (fdbw - 1));
            const double yv = s.y[std::size_t(i)];
            // Bar height as a fraction of the plot. When ymax is not above ymin, the value is
            // measured against ymax instead, and a ymax of 0 leaves the fraction at 0.
            double f = 0;
            if (ymax > ymin)
                f = (yv - ymin) / (ymax - ymin);
            else if (ymax != 0)
                f = yv / ymax;
            // With bounds 0..5 and fdbh = 301, a value of 2.5 gives row 151. A value at the
            // minimum gives row fdbh, one below the bottom corner, so its rectangle is empty.
            const int top = rnd((1 - f) * (fdbh - 1)) + 1;
            // QRect includes both corner points, so right - 1 keeps a bar from covering the first
            // column of the next slot.
            g.drawRect(QRect(QPoint(left, top), QPoint(right - 1, fdbh - 1)));
        }
    }
}
