#pragma once
// Small types shared by the scope and the waterfall: enumerations with names (so settings files
// can store them by name), the mouse shift state, colour conversion and the base of every part
// object that repaints its plot when it changes.
#include <QColor>
#include <QFlags>
#include <QObject>

#include "platform/flatpanel/vcl_types.h"

namespace sonavix {

class PlotWidget;

struct PlotEnums {
    Q_GADGET
public:
    enum LineStyle { psSolid, psDash, psDot, psDashDot, psClear };
    Q_ENUM(LineStyle)
    enum CursorKind { ckBothLines, ckVerticalLine, ckHorizontalLine };
    Q_ENUM(CursorKind)
    // What a rubber band zooms.
    enum ZoomMode { zmXY, zmX, zmY };
    Q_ENUM(ZoomMode)
    // Number format of axis labels: General picks the decimals from the tick step.
    enum FormatKind { fkGeneral, fkFixed, fkExponent };
    Q_ENUM(FormatKind)
};

// Keys and buttons held during a mouse press; ssDouble marks the press of a double click.
enum ShiftFlag {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
Q_DECLARE_FLAGS(ShiftState, ShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShiftState)

// Colours are TColor ints (0x00BBGGRR); negative values name system colours. The named
// colours (clBlack, clRed, clNone ...) are those of every control.
QColor tcolor_to_qcolor(int tcolor);
int qcolor_to_tcolor(const QColor& c);
Qt::PenStyle pen_style(PlotEnums::LineStyle s);

// Base of the parts of a plot (axes, channels, cursors ...): a change repaints the plot.
class PlotPart : public QObject {
    Q_OBJECT
public:
    explicit PlotPart(QObject* parent) : QObject(parent) {}
    // The plot widget this part belongs to (walking up the parents), or nullptr.
    PlotWidget* plot() const;

protected:
    void changed() const;
};

// An ordered list of parts; the items are also the collection's children in the same order.
class PlotCollection : public PlotPart {
    Q_OBJECT
public:
    explicit PlotCollection(QObject* parent) : PlotPart(parent) {}
    Q_INVOKABLE int count() const { return int(items_.size()); }
    Q_INVOKABLE QObject* item(int i) const { return i >= 0 && i < count() ? items_[i] : nullptr; }
    int Count() const { return count(); }

protected:
    void append(QObject* o)
    {
        items_.push_back(o);
        changed();
    }

private:
    QList<QObject*> items_;
};

} // namespace sonavix
