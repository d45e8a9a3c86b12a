#pragma once
// A scope channel: x/y points with name, colour, line and point marks. Before painting, the
// points are reduced to the minimum and maximum per pixel column (or per pixel row when only y
// runs one way), so a one-sample spike stays visible at every zoom and large curves stay fast.
#include "platform/plot/plot_items.h"

#include <QPointF>
#include <vector>

namespace sonavix {

// Linear map from axis values to pixels: pixel = offset + scale * value.
struct AxisMap {
    double offset = 0;
    double scale = 1;
    double lo = 0, hi = 1; // current range of the axis, lo < hi
    double px(double v) const { return offset + scale * v; }
    double value(double p) const { return (p - offset) / scale; }
};

class ScopeChannel : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int LineWidth READ LineWidth WRITE setLineWidth)
    Q_PROPERTY(sonavix::PlotEnums::LineStyle LineStyle READ LineStyle WRITE setLineStyle)
    Q_PROPERTY(bool PointsVisible READ PointsVisible WRITE setPointsVisible)
    Q_PROPERTY(int PointSize READ PointSize WRITE setPointSize)
    SONAVIX_PLOT_FIELD(QString, Name, name_)
    SONAVIX_PLOT_FIELD(int, Color, color_)
    SONAVIX_PLOT_FIELD(bool, Visible, visible_)
    SONAVIX_PLOT_FIELD(int, LineWidth, line_width_)
    SONAVIX_PLOT_FIELD(PlotEnums::LineStyle, LineStyle, line_style_)
    SONAVIX_PLOT_FIELD(bool, PointsVisible, points_visible_)
    SONAVIX_PLOT_FIELD(int, PointSize, point_size_)
public:
    ScopeChannel(QObject* parent, int index);

    // Replaces the points (at most the scope's PointLimit are kept, the first ones).
    void SetXYData(const double* x, const double* y, int n);
    void SetXYData(const float* x, const float* y, int n);
    void SetXYData(const std::vector<double>& x, const std::vector<double>& y);
    void SetXYData(const std::vector<float>& x, const std::vector<float>& y);
    // Appends one point (ignored when the channel holds PointLimit points).
    void AddXYPoint(double x, double y);
    void Clear();
    // The points as drawn.
    int Count() const { return int(x_.size()); }
    const std::vector<double>& XData() const { return x_; }
    const std::vector<double>& YData() const { return y_; }

    // Extent of the finite values; false without any.
    bool xExtent(double& lo, double& hi) const;
    bool yExtent(double& lo, double& hi) const;

    // Pixel polyline of the points in view, reduced to at most four points per pixel column
    // (or row). Points far outside the view are left out; NaN points are skipped.
    void polyline(const AxisMap& mx, const AxisMap& my, std::vector<QPointF>& out) const;
    // Index of the point nearest to the pixel position within max_px, or -1.
    int nearest(const AxisMap& mx, const AxisMap& my, QPointF px, double max_px) const;

private:
    template <class T> void assign(const T* x, const T* y, int n);
    void update_extent();
    int limit() const;

    QString name_;
    int color_;
    bool visible_ = true;
    int line_width_ = 1;
    PlotEnums::LineStyle line_style_ = PlotEnums::psSolid;
    bool points_visible_ = false;
    int point_size_ = 1;
    std::vector<double> x_, y_;
    // Ordering of the data, known after each change: +1 rising, -1 falling, 0 neither.
    int x_order_ = 1, y_order_ = 1;
    bool has_extent_ = false;
    double xlo_ = 0, xhi_ = 0, ylo_ = 0, yhi_ = 0;
};

class ScopeChannels : public PlotList<ScopeChannel> {
    Q_OBJECT
public:
    using PlotList::PlotList;
};

} // namespace sonavix
