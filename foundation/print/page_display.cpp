/*
 * Holds a page as a list of drawing items and paints them in list order, so later items cover
 * earlier ones. append joins pages by copying items with a vertical shift.
 */
#include "foundation/print/page_display.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

namespace sonavix {

void page_display::append(const page_display& other, int dy)
{
    // Works on copies, so other stays unchanged; it must not be this page, whose list grows during
    // the loop.
    for (page_item it : other.items) {
        const QPoint d(0, dy);
        it.p1 += d;
        it.p2 += d;
        it.rect.translate(d);
        it.polygon.translate(d);
        // An empty clip means unclipped and must stay empty.
        if (!it.clip.isEmpty())
            it.clip.translate(d);
        items.push_back(std::move(it));
    }
}

void paint_page(QPainter& p, const page_display& page)
{
    for (const page_item& it : page.items) {
        // Keeps each item's clip, translation and rotation from reaching the next.
        p.save();
        if (!it.clip.isEmpty())
            p.setClipRect(it.clip, Qt::IntersectClip);
        QPen pen(it.pen, it.pen_width, it.pen_style);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(it.filled ? QBrush(it.brush) : QBrush(Qt::NoBrush));
        switch (it.kind) {
        case page_item::Text: {
            p.setFont(it.font);
            const QFontMetrics fm(it.font);
            p.translate(it.p1);
            // QPainter turns clockwise for positive angles, so angle counts counter-clockwise.
            if (it.angle != 0)
                p.rotate(-it.angle);
            p.setPen(it.pen);
            // drawText expects the baseline; adding the ascent puts the top of the text at p1.
            p.drawText(QPoint(0, fm.ascent()), it.text);
            break;
        }
        case page_item::Line: p.drawLine(it.p1, it.p2); break;
        case page_item::Rect: p.drawRect(it.rect); break;
        case page_item::Polygon: p.drawPolygon(it.polygon); break;
        case page_item::Image: {
            // An enlarged picture keeps its pixels as sharp blocks, on paper too; only a
            // reduced view on the screen is smoothed.
            const QRectF shown = p.transform().mapRect(QRectF(it.rect));
            // Measured in device pixels: a 400-pixel-wide image shown 200 wide is reduced.
            const bool reduced = shown.width() < it.image.width() || shown.height() < it.image.height();
            const bool screen = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
            p.setRenderHint(QPainter::SmoothPixmapTransform, reduced && screen);
            p.drawImage(it.rect, it.image);
            break;
        }
        }
        p.restore();
    }
}

} // namespace sonavix
