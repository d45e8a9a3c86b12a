#pragma once
// A laid-out page as a display list: text runs, lines, rectangles, polygons and bitmaps with
// their places in the page's pixels. One painter routine draws it on the preview, a printer
// or a PDF, scaled by the painter's transform.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace sonavix {

struct page_item {
    enum Kind { Text, Line, Rect, Polygon, Image };
    Kind kind = Text;
    QPoint p1;          // Text: top left of the text; Line: start
    QPoint p2;          // Line: end
    QRect rect;         // Rect, Image: the area
    QPolygon polygon;   // Polygon
    QString text;       // Text
    QFont font;         // Text: pixel-sized font
    double angle = 0;   // Text: degrees counter-clockwise
    QColor pen = Qt::black;
    int pen_width = 1;
    Qt::PenStyle pen_style = Qt::SolidLine;
    bool filled = false;  // Rect, Polygon: filled with brush
    QColor brush = Qt::white;
    QRect clip;         // empty: not clipped
    QImage image;       // Image
};

struct page_display {
    QSize size_px;
    std::vector<page_item> items;
    bool empty() const { return items.empty(); }
    // Appends other's items moved down by dy pixels.
    void append(const page_display& other, int dy);
};

// Draws the page's items; the painter's transform maps page pixels to the device.
void paint_page(class QPainter& painter, const page_display& page);

} // namespace sonavix
