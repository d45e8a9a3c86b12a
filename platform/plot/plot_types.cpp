/*
 * Translates colour numbers and line styles into Qt's types, and gives plot parts their way to the
 * widget. A part that changes climbs its parent chain to the nearest PlotWidget and asks it to
 * repaint.
 */
#include "platform/plot/plot_types.h"

#include "platform/plot/plot_widget.h"

#include <iterator>

namespace sonavix {

namespace {
// Usual values of the system colours (index = the low byte of a negative TColor), as RGB.
constexpr unsigned system_colors[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};
} // namespace

QColor tcolor_to_qcolor(int tcolor)
{
    if (tcolor == clNone || tcolor == 0x20000000)
        return QColor(Qt::transparent);
    if (tcolor < 0) {
        // For example 0x80000005 is negative as an int, its low byte is 5 and the table gives
        // white; an index of 31 or more becomes mid grey.
        const unsigned idx = unsigned(tcolor) & 0xFF;
        const unsigned rgb = idx < std::size(system_colors) ? system_colors[idx] : 0x808080;
        return QColor::fromRgb(QRgb(0xFF000000u | rgb));
    }
    // Red sits in the low byte here but in the high byte of the table above, hence the separate
    // unpacking.
    return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF);
}

int qcolor_to_tcolor(const QColor& c)
{
    // Alpha is dropped, so a transparent colour does not survive a round trip.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

Qt::PenStyle pen_style(PlotEnums::LineStyle s)
{
    switch (s) {
    case PlotEnums::psSolid: return Qt::SolidLine;
    case PlotEnums::psDash: return Qt::DashLine;
    case PlotEnums::psDot: return Qt::DotLine;
    case PlotEnums::psDashDot: return Qt::DashDotLine;
    case PlotEnums::psClear: return Qt::NoPen;
    }
    return Qt::SolidLine;
}

PlotWidget* PlotPart::plot() const
{
    for (QObject* o = parent(); o; o = o->parent()) {
        if (auto* w = qobject_cast<PlotWidget*>(o))
            return w;
    }
    return nullptr;
}

void PlotPart::changed() const
{
    // A part without a plot above it changes silently.
    if (PlotWidget* w = plot())
        w->partChanged();
}

} // namespace sonavix
