#pragma once
// One axis of a plot. It has a home range (the limits' DataValue, or the data's extent when a
// limit scales automatically) and a current range (the limits' Value): they are the same until
// the axis is zoomed, and the same again after a zoom off.
#include "platform/plot/plot_toolbar.h"
#include "platform/plot/plot_types.h"

#include <QLocale>
#include <QString>
#include <vector>

namespace sonavix {

class PlotAxis;

class PlotAxisLimit : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue STORED false)
    Q_PROPERTY(double DataValue READ DataValue WRITE setDataValue)
    Q_PROPERTY(bool AutoScale READ AutoScale WRITE setAutoScale)
public:
    PlotAxisLimit(PlotAxis* axis, bool is_max);
    // Current limit. Setting it while the axis is not zoomed sets the home limit too.
    double Value() const;
    void setValue(double v);
    // Home limit: the data's extent while AutoScale is on and there is data.
    double DataValue() const;
    void setDataValue(double v);
    bool AutoScale() const { return auto_; }
    void setAutoScale(bool on);

private:
    PlotAxis* axis_;
    bool is_max_;
    bool auto_ = false;
    double data_;
    friend class PlotAxis;
};

class PlotAxis : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(QString Label READ Label WRITE setLabel)
    Q_PROPERTY(bool LabelVisible READ LabelVisible WRITE setLabelVisible)
    Q_PROPERTY(int LabelFontColor READ LabelFontColor WRITE setLabelFontColor)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int TickFontColor READ TickFontColor WRITE setTickFontColor)
    Q_PROPERTY(bool GridVisible READ GridVisible WRITE setGridVisible)
    Q_PROPERTY(int GridColor READ GridColor WRITE setGridColor)
    Q_PROPERTY(sonavix::PlotEnums::LineStyle GridStyle READ GridStyle WRITE setGridStyle)
    Q_PROPERTY(bool ZeroLineVisible READ ZeroLineVisible WRITE setZeroLineVisible)
    Q_PROPERTY(int ZeroLineColor READ ZeroLineColor WRITE setZeroLineColor)
    Q_PROPERTY(bool Reversed READ Reversed WRITE setReversed)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(double MinZoomSpan READ MinZoomSpan WRITE setMinZoomSpan)
    Q_PROPERTY(sonavix::PlotEnums::FormatKind FormatKind READ FormatKind WRITE setFormatKind)
    Q_PROPERTY(int Precision READ Precision WRITE setPrecision)
    Q_PROPERTY(int Digits READ Digits WRITE setDigits)
    Q_PROPERTY(sonavix::PlotAxisLimit* Min READ Min CONSTANT)
    Q_PROPERTY(sonavix::PlotAxisLimit* Max READ Max CONSTANT)
    Q_PROPERTY(sonavix::AxisToolBar* ToolBar READ ToolBar CONSTANT)
public:
    // kind: 0 x axis, 1 y axis, 2 level axis of a waterfall (used for the data extent).
    PlotAxis(QObject* parent, int kind, double lo, double hi);

    bool Visible() const { return visible_; }
    void setVisible(bool v) { set(visible_, v); }
    QString Label() const { return label_; }
    void setLabel(const QString& v) { set(label_, v); }
    bool LabelVisible() const { return label_visible_; }
    void setLabelVisible(bool v) { set(label_visible_, v); }
    int LabelFontColor() const { return label_font_color_; }
    void setLabelFontColor(int v) { set(label_font_color_, v); }
    int Color() const { return color_; }
    void setColor(int v) { set(color_, v); }
    int TickFontColor() const { return tick_font_color_; }
    void setTickFontColor(int v) { set(tick_font_color_, v); }
    bool GridVisible() const { return grid_visible_; }
    void setGridVisible(bool v) { set(grid_visible_, v); }
    int GridColor() const { return grid_color_; }
    void setGridColor(int v) { set(grid_color_, v); }
    PlotEnums::LineStyle GridStyle() const { return grid_style_; }
    void setGridStyle(PlotEnums::LineStyle v) { set(grid_style_, v); }
    bool ZeroLineVisible() const { return zero_visible_; }
    void setZeroLineVisible(bool v) { set(zero_visible_, v); }
    int ZeroLineColor() const { return zero_color_; }
    void setZeroLineColor(int v) { set(zero_color_, v); }
    bool Reversed() const { return reversed_; }
    void setReversed(bool v) { set(reversed_, v); }
    bool AutoSize() const { return auto_size_; }
    void setAutoSize(bool v) { set(auto_size_, v); }
    // Width (y axis) or height (x axis) of the axis area in pixels when not AutoSize.
    int Size() const { return size_; }
    void setSize(int v) { set(size_, v); }
    double MinZoomSpan() const { return min_zoom_span_; }
    void setMinZoomSpan(double v) { set(min_zoom_span_, v); }
    PlotEnums::FormatKind FormatKind() const { return format_kind_; }
    void setFormatKind(PlotEnums::FormatKind v) { set(format_kind_, v); }
    // Significant digits (General, Exponent).
    int Precision() const { return precision_; }
    void setPrecision(int v) { set(precision_, v); }
    // Digits after the decimal separator (Fixed).
    int Digits() const { return digits_; }
    void setDigits(int v) { set(digits_, v); }
    PlotAxisLimit* Min() const { return min_; }
    PlotAxisLimit* Max() const { return max_; }
    AxisToolBar* ToolBar() const { return toolbar_; }

    int kind() const { return kind_; }
    // Home range, ordered (lo < hi; a range of zero width is widened).
    void homeRange(double& lo, double& hi) const;
    // Current range, ordered as above.
    void currentRange(double& lo, double& hi) const;
    bool Zoomed() const { return zoomed_; }

    // Zoom actions: each is one step of the plot's zoom history and fires its ZoomChanged.
    void ZoomTo(double a, double b);
    void ZoomIn();
    void ZoomOut();
    void ZoomOff();

    // Tick values for an axis of the given length in pixels, and their label texts.
    std::vector<double> ticks(double pixels, double min_spacing_px, double& step) const;
    QString tickText(double v, double step) const;
    // Number text by this axis' format (no custom label).
    QString formatValue(double v, double step) const;

signals:
    // Asks for the label of the tick at value; a listener may replace *text.
    void CustomLabel(double value, QString* text);

private:
    template <class T> void set(T& field, const T& v)
    {
        if (field == v)
            return;
        field = v;
        changed();
    }
    void zoom_view(bool zoomed, double lo, double hi); // without history
    bool data_extent(double& lo, double& hi) const;

    int kind_;
    PlotAxisLimit* min_;
    PlotAxisLimit* max_;
    AxisToolBar* toolbar_;
    bool visible_ = true;
    QString label_;
    bool label_visible_ = true;
    int label_font_color_ = clBlack;
    int color_ = clBlack;
    int tick_font_color_ = clBlack;
    bool grid_visible_ = true;
    int grid_color_ = clGray;
    PlotEnums::LineStyle grid_style_ = PlotEnums::psDot;
    bool zero_visible_ = true;
    int zero_color_ = clGray;
    bool reversed_ = false;
    bool auto_size_ = true;
    int size_ = 40;
    double min_zoom_span_ = 1e-12;
    PlotEnums::FormatKind format_kind_ = PlotEnums::fkGeneral;
    int precision_ = 3;
    int digits_ = 2;
    bool zoomed_ = false;
    double zoom_lo_ = 0, zoom_hi_ = 1;
    friend class PlotAxisLimit;
    friend class PlotWidget;
};

// Shared number formatting of the plots: the user's locale, no group separators.
QLocale plot_locale();

} // namespace sonavix
