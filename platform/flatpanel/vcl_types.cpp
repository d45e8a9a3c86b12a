/*
 * Converts between integer colours and QColor. Plain values are unpacked byte by byte with red
 * lowest, while system colours are looked up in the application palette at each call, so a later
 * call follows a palette change.
 */
#include "platform/flatpanel/vcl_types.h"

#include <QGuiApplication>
#include <QPalette>

namespace sonavix {

namespace {

QPalette::ColorRole system_role(int index, QPalette::ColorGroup& group)
{
    group = QPalette::Active;
    switch (index) {
    case 5: return QPalette::Base;
    case 6: case 21: return QPalette::Shadow;
    case 7: case 8: return QPalette::WindowText;
    case 2: case 13: case 27: case 29: return QPalette::Highlight;
    case 9: case 14: return QPalette::HighlightedText;
    case 0: case 15: return QPalette::Button;
    case 3: case 12: case 16: case 28: return QPalette::Dark;
    case 17: group = QPalette::Disabled; return QPalette::Text;
    case 18: return QPalette::ButtonText;
    case 19: return QPalette::Text;
    case 20: return QPalette::Light;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;
    default: return QPalette::Window;
    }
}

} // namespace

QColor to_qcolor(TColor c)
{
    if (c == clNone)
        return QColor(Qt::transparent);
    // clDefault is positive and needs its own test; it takes index 1, which falls to Window. Other
    // system values keep only their low byte: clBtnShadow gives 16, hence Dark.
    if (c < 0 || c == clDefault) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = system_role(c == clDefault ? 1 : (c & 0xFF), group);
        return QGuiApplication::palette().color(group, role);
    }
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The result is never negative, so a system colour comes back as a plain one, and transparent
// becomes 0, the same as clBlack.
TColor to_tcolor(const QColor& c)
{
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace sonavix
