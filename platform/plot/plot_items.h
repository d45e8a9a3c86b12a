/*
 * Defines the passive items of a plot as property holders: they keep values in axis units, colours
 * and flags, and do no drawing themselves. Their setters go through one macro that stores a value
 * and calls changed() only when it differs, which is how an edit reaches the rest of the plot.
 * Items that come in numbers live in a PlotList, whose Add derives a new item's defaults from its
 * index. Links refer to their two ends by index, not by pointer, so they depend on the order of
 * the items in the other collection.
 */
#pragma once
// Items drawn over the data: cursors and the links between them, links between channels,
// zones, elliptic zones and text labels; and the plot's title, legend and mouse hit point.
#include "platform/plot/plot_types.h"

#include <QString>

namespace sonavix {

// Declares a getter and a setter for one field. The setter returns early on an equal value, so
// writing the same value again causes no repeated notification; a NaN never equals itself and so
// notifies on every write. The macro ends in private:, so whatever follows it needs its own access
// label. The field itself is declared separately and must carry the name given as member.
#define SONAVIX_PLOT_FIELD(Type, Name, member)                                                     \
public:                                                                                            \
    Type Name() const { return member; }                                                           \
    void set##Name(const Type& v)                                                                  \
    {                                                                                              \
        if (member == v)                                                                           \
            return;                                                                                \
        member = v;                                                                                \
        changed();                                                                                 \
    }                                                                                              \
                                                                                                   \
private:

// Typed access to a collection's items; Add builds the next item from its index.
template <class Item>
class PlotList : public PlotCollection {
public:
    explicit PlotList(QObject* parent) : PlotCollection(parent) {}
    Item* Add()
    {
        // count() is read before the append, so the index equals the place the item is about to
        // take: 0 for the first. The list is passed as the item's parent.
        auto* it = new Item(this, count());
        append(it);
        return it;
    }
    // The cast is unchecked, so a list must hold nothing but its own Item type; adding through Add
    // keeps to that.
    Item* operator[](int i) const { return static_cast<Item*>(item(i)); }
    // The same access under a name, easier to call through a pointer than (*list)[i].
    Item* Items(int i) const { return (*this)[i]; }
};

// A marker at a point in axis values. Kind decides which of its lines are drawn: ckVerticalLine
// leaves out the line at Y and ckHorizontalLine the one at X. The coordinate without a line is
// still kept, so switching the kind brings its line back at the old place.
class PlotCursor : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(sonavix::PlotEnums::CursorKind Kind READ Kind WRITE setKind)
    Q_PROPERTY(double X READ X WRITE setX)
    Q_PROPERTY(double Y READ Y WRITE setY)
    Q_PROPERTY(int LineWidth READ LineWidth WRITE setLineWidth)
    SONAVIX_PLOT_FIELD(QString, Name, name_)
    SONAVIX_PLOT_FIELD(int, Color, color_)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(PlotEnums::CursorKind, Kind, kind_)
    SONAVIX_PLOT_FIELD(double, X, x_)
    SONAVIX_PLOT_FIELD(double, Y, y_)
    SONAVIX_PLOT_FIELD(int, LineWidth, line_width_)
public:
    PlotCursor(QObject* parent, int index);
    // Moves the cursor by two separate setters. A move in both directions therefore calls
    // changed() twice, and after the first call X is new while Y is still old; a move to the same
    // place calls it not at all.
    void setPosition(double x, double y)
    {
        setX(x);
        setY(y);
    }

private:
    QString name_;
    // Set by the constructor from the cursor's index, so it has no default here.
    int color_;
    bool visible_ = true;
    PlotEnums::CursorKind kind_ = PlotEnums::ckBothLines;
    double x_ = 0, y_ = 0;
    // Values below 1 are accepted here but drawn as 1.
    int line_width_ = 1;
};

// The list, not the single cursor, carries the drag signal, so one connection serves all cursors
// and the index tells which one moved. Setting a position from code only goes through changed()
// and does not send this signal.
class PlotCursors : public PlotList<PlotCursor> {
    Q_OBJECT
public:
    using PlotList::PlotList;

signals:
    // A cursor was dragged with the mouse.
    void PositionChange(int index);
};

// Joins two items of a collection, given by their indexes.
class PlotLink : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int LineWidth READ LineWidth WRITE setLineWidth)
    Q_PROPERTY(int FirstIndex READ FirstIndex WRITE setFirstIndex)
    Q_PROPERTY(int SecondIndex READ SecondIndex WRITE setSecondIndex)
    SONAVIX_PLOT_FIELD(QString, Name, name_)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(int, Color, color_)
    SONAVIX_PLOT_FIELD(int, LineWidth, line_width_)
    SONAVIX_PLOT_FIELD(int, FirstIndex, first_)
    SONAVIX_PLOT_FIELD(int, SecondIndex, second_)
public:
    // The name comes from the derived class, which builds it from the link's index; all other
    // fields start from the defaults below.
    PlotLink(QObject* parent, const QString& name) : PlotPart(parent), name_(name) {}

private:
    QString name_;
    bool visible_ = true;
    int color_ = clSilver;
    int line_width_ = 1;
    // A new link joins the first two items. The setters store any number and do not compare it
    // with the size of the collection, so whoever resolves an index has to do that.
    int first_ = 0, second_ = 1;
};

// Joins two cursors: a filled band between them (Selection) and a measuring line with the
// distance (MeasureLine). The band runs across the plot between vertical-line cursors, between
// horizontal-line cursors, or is the rectangle of two cross-hair cursors.
class CursorLink : public PlotLink {
    Q_OBJECT
    Q_PROPERTY(bool SelectionVisible READ SelectionVisible WRITE setSelectionVisible)
    Q_PROPERTY(int SelectionColor READ SelectionColor WRITE setSelectionColor)
    Q_PROPERTY(bool MeasureLineVisible READ MeasureLineVisible WRITE setMeasureLineVisible)
    SONAVIX_PLOT_FIELD(bool, SelectionVisible, sel_visible_)
    SONAVIX_PLOT_FIELD(int, SelectionColor, sel_color_)
    SONAVIX_PLOT_FIELD(bool, MeasureLineVisible, measure_visible_)
public:
    CursorLink(QObject* parent, int index);

private:
    // The band and the measuring line have separate flags, so either can be shown alone; Visible
    // of the base class is a third, independent flag.
    bool sel_visible_ = true;
    int sel_color_ = clGray;
    bool measure_visible_ = true;
};

// A class of its own rather than a plain PlotList<CursorLink>, because Qt's meta-object compiler
// does not accept Q_OBJECT in a class template. The other lists here follow the same pattern.
class CursorLinks : public PlotList<CursorLink> {
    Q_OBJECT
public:
    using PlotList::PlotList;
};

// Fills the band between two channels' curves.
class ChannelLink : public PlotLink {
    Q_OBJECT
public:
    // Adds no fields: the two indexes, the colour and the line width all come from PlotLink.
    ChannelLink(QObject* parent, int index);
};

class ChannelLinks : public PlotList<ChannelLink> {
    Q_OBJECT
public:
    using PlotList::PlotList;
};

// A rectangle (zone) or an ellipse (elliptic zone) in axis values.
class PlotZone : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int LineColor READ LineColor WRITE setLineColor)
    Q_PROPERTY(int LineWidth READ LineWidth WRITE setLineWidth)
    Q_PROPERTY(double X1 READ X1 WRITE setX1)
    Q_PROPERTY(double X2 READ X2 WRITE setX2)
    Q_PROPERTY(double Y1 READ Y1 WRITE setY1)
    Q_PROPERTY(double Y2 READ Y2 WRITE setY2)
    SONAVIX_PLOT_FIELD(QString, Name, name_)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(int, Color, color_)
    SONAVIX_PLOT_FIELD(int, LineColor, line_color_)
    SONAVIX_PLOT_FIELD(int, LineWidth, line_width_)
    SONAVIX_PLOT_FIELD(double, X1, x1_)
    SONAVIX_PLOT_FIELD(double, X2, x2_)
    SONAVIX_PLOT_FIELD(double, Y1, y1_)
    SONAVIX_PLOT_FIELD(double, Y2, y2_)
public:
    PlotZone(QObject* parent, const QString& name, int color);

private:
    QString name_;
    bool visible_ = true;
    int color_;
    // Starts equal to color_, but the two are independent afterwards: setColor leaves the outline
    // as it is.
    int line_color_;
    int line_width_ = 1;
    // Opposite corners, stored as given. No setter swaps them, so X1 may be greater than X2 and
    // readers must not assume an order. The start values span 0..1 on both axes.
    double x1_ = 0, x2_ = 1, y1_ = 0, y2_ = 1;
};

// Holds either rectangles or ellipses, both as PlotZone. Its Add hides the one in PlotList, which
// would not compile for this item, since PlotZone takes a name and a colour instead of an index.
// Add is not virtual, so call it on a PlotZones and not through the base class.
class PlotZones : public PlotList<PlotZone> {
    Q_OBJECT
public:
    // ellipses: the items are elliptic zones (named "Ellipse<n>").
    PlotZones(QObject* parent, bool ellipses) : PlotList(parent), ellipses_(ellipses) {}
    // Zones are named by kind and coloured by index.
    PlotZone* Add();
    bool ellipses() const { return ellipses_; }

private:
    // Fixed at construction, so the items of one list are all of one kind; a PlotZone itself does
    // not know which.
    bool ellipses_;
};

// A text placed at a point in axis values (its top-left corner).
class PlotLabel : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(double X READ X WRITE setX)
    Q_PROPERTY(double Y READ Y WRITE setY)
    SONAVIX_PLOT_FIELD(QString, Name, name_)
    SONAVIX_PLOT_FIELD(QString, Text, text_)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(int, FontColor, font_color_)
    SONAVIX_PLOT_FIELD(double, X, x_)
    SONAVIX_PLOT_FIELD(double, Y, y_)
public:
    PlotLabel(QObject* parent, int index);

private:
    QString name_;
    // What is drawn can differ from the name: the two have separate setters.
    QString text_;
    bool visible_ = true;
    int font_color_ = clBlack;
    double x_ = 0, y_ = 0;
};

class PlotLabels : public PlotList<PlotLabel> {
    Q_OBJECT
public:
    using PlotList::PlotList;
};

// The heading of a plot. It is painted only when it is visible, has a text and was given a band of
// some height, so clearing Text is enough to remove the words.
class PlotTitle : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(QString FontName READ FontName WRITE setFontName)
    Q_PROPERTY(int FontSize READ FontSize WRITE setFontSize)
    Q_PROPERTY(bool FontBold READ FontBold WRITE setFontBold)
    Q_PROPERTY(int FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    SONAVIX_PLOT_FIELD(QString, Text, text_)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(QString, FontName, font_name_)
    SONAVIX_PLOT_FIELD(int, FontSize, font_size_)
    SONAVIX_PLOT_FIELD(bool, FontBold, font_bold_)
    SONAVIX_PLOT_FIELD(int, FontColor, font_color_)
    SONAVIX_PLOT_FIELD(bool, AutoSize, auto_size_)
    SONAVIX_PLOT_FIELD(int, Size, size_)
public:
    PlotTitle(QObject* parent, const QString& text);

private:
    QString text_;
    bool visible_ = true;
    QString font_name_; // empty: the widget's font
    int font_size_ = 10;
    bool font_bold_ = true;
    int font_color_ = clBlack;
    bool auto_size_ = true;
    int size_ = 20; // height of the title band when not AutoSize
};

// Names and colours of the visible items, in groups that can be left out one by one.
class PlotLegend : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(bool ShowChannels READ ShowChannels WRITE setShowChannels)
    Q_PROPERTY(bool ShowChannelLinks READ ShowChannelLinks WRITE setShowChannelLinks)
    Q_PROPERTY(bool ShowCursors READ ShowCursors WRITE setShowCursors)
    Q_PROPERTY(bool ShowCursorLinks READ ShowCursorLinks WRITE setShowCursorLinks)
    Q_PROPERTY(bool ShowEllipses READ ShowEllipses WRITE setShowEllipses)
    Q_PROPERTY(bool ShowZones READ ShowZones WRITE setShowZones)
    Q_PROPERTY(bool ShowLabels READ ShowLabels WRITE setShowLabels)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(int, FontColor, font_color_)
    SONAVIX_PLOT_FIELD(bool, ShowChannels, channels_)
    SONAVIX_PLOT_FIELD(bool, ShowChannelLinks, channel_links_)
    SONAVIX_PLOT_FIELD(bool, ShowCursors, cursors_)
    SONAVIX_PLOT_FIELD(bool, ShowCursorLinks, cursor_links_)
    SONAVIX_PLOT_FIELD(bool, ShowEllipses, ellipses_)
    SONAVIX_PLOT_FIELD(bool, ShowZones, zones_)
    SONAVIX_PLOT_FIELD(bool, ShowLabels, labels_)
public:
    explicit PlotLegend(QObject* parent) : PlotPart(parent) {}

private:
    bool visible_ = true;
    int font_color_ = clBlack;
    // The group flags are independent of visible_, so hiding the whole legend and showing it again
    // keeps the choice of groups.
    bool channels_ = true, channel_links_ = true, cursors_ = true, cursor_links_ = true;
    bool ellipses_ = true, zones_ = true, labels_ = true;
};

// The data point nearest the mouse, marked and labelled with its value.
class PlotHitPoint : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(bool ChannelColor READ ChannelColor WRITE setChannelColor)
    Q_PROPERTY(int FontColor READ FontColor WRITE setFontColor)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(int, Color, color_)
    SONAVIX_PLOT_FIELD(bool, ChannelColor, channel_color_)
    SONAVIX_PLOT_FIELD(int, FontColor, font_color_)
public:
    // Starts visible and coloured after the hit channel, so color_ has no effect on the mark until
    // ChannelColor is switched off.
    explicit PlotHitPoint(QObject* parent) : PlotPart(parent) {}

private:
    // Independent of the trails: with both switched off, painting skips the search for the nearest
    // point altogether.
    bool visible_ = true;
    int color_ = clGreen;
    bool channel_color_ = true; // mark in the colour of the hit channel instead of Color
    int font_color_ = clBlack;
};

// Dashed lines from the hit point to both axes, with the values at the axes.
class PlotTrails : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int FontColor READ FontColor WRITE setFontColor)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(int, Color, color_)
    SONAVIX_PLOT_FIELD(int, FontColor, font_color_)
public:
    // Needs no visible hit point: the nearest point is looked up when either of the two is shown,
    // so trails can be drawn without the mark.
    explicit PlotTrails(QObject* parent) : PlotPart(parent) {}

private:
    bool visible_ = true;
    int color_ = clGreen;
    // Colours the values written at the axes; color_ is for the lines alone.
    int font_color_ = clGreen;
};

} // namespace sonavix
