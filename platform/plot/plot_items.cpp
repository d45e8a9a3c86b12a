/*
 * Gives new plot items their starting names and colours, both derived from the index an item
 * receives when it is added to its list.
 */
#include "platform/plot/plot_items.h"

#include "platform/plot/scope_channel.h"

#include <iterator>

namespace sonavix {

namespace {
// Default colours of new items, by index (TColor).
constexpr int item_colors[] = {0x0000FF, 0x00C000, 0xFF0000, 0x00C0C0, 0xC000C0,
                               0xC0C000, 0x0080FF, 0x808000, 0x800080, 0x008080};
// Colours repeat after ten items, so index 10 looks like index 0. The index must not be negative,
// as the remainder would be too.
int item_color(int index)
{
    return item_colors[index % int(std::size(item_colors))];
}
} // namespace

// Cursor names count from 1, so index 0 gives "Cursor1"; the other names here start at 0.
PlotCursor::PlotCursor(QObject* parent, int index)
    : PlotPart(parent), name_(QStringLiteral("Cursor%1").arg(index + 1)), color_(item_color(index))
{
}

CursorLink::CursorLink(QObject* parent, int index)
    : PlotLink(parent, QStringLiteral("CursorLink%1").arg(index))
{
}

ChannelLink::ChannelLink(QObject* parent, int index)
    : PlotLink(parent, QStringLiteral("ChannelLink%1").arg(index))
{
}

PlotZone::PlotZone(QObject* parent, const QString& name, int color)
    : PlotPart(parent), name_(name), color_(color), line_color_(color)
{
}

PlotZone* PlotZones::Add()
{
    // Read before the append, so the first zone is "Zone0" with the first colour.
    const int n = count();
    auto* z = new PlotZone(this, QStringLiteral("%1%2").arg(ellipses_ ? "Ellipse" : "Zone").arg(n),
                           item_color(n));
    append(z);
    return z;
}

// text_ copies name_, which relies on name_ being declared first; a later rename leaves the text
// alone.
PlotLabel::PlotLabel(QObject* parent, int index)
    : PlotPart(parent), name_(QStringLiteral("Label%1").arg(index)), text_(name_)
{
}

PlotTitle::PlotTitle(QObject* parent, const QString& text) : PlotPart(parent), text_(text) {}

ScopeChannel::ScopeChannel(QObject* parent, int index)
    : PlotPart(parent), name_(QStringLiteral("Channel%1").arg(index)), color_(item_color(index))
{
}

} // namespace sonavix
