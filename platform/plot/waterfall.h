#pragma once
// The waterfall: every added line of values becomes a column of coloured cells (a row when the
// plot is drawn vertically), its colour taken from the level display. The newest lines are
// kept up to the x axis' sample count; older ones scroll out.
#include "platform/plot/plot_widget.h"

#include <QTimer>
#include <map>
#include <vector>

namespace sonavix {

class TSLWaterfall;

// The line axis of a waterfall: Samples lines fill its home range.
class WaterfallXAxis : public PlotAxis {
    Q_OBJECT
    Q_PROPERTY(int Samples READ Samples WRITE setSamples)
public:
    explicit WaterfallXAxis(TSLWaterfall* w);
    int Samples() const;
    void setSamples(int n);

private:
    TSLWaterfall* w_;
};

// Level colours: a list from low to high values, interpolated between neighbours, or a gray
// scale; the level range is its axis' range (automatic: the extent of the lines' values).
class LevelDisplay : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool GrayScale READ GrayScale WRITE setGrayScale)
    Q_PROPERTY(QString ColorList READ ColorList WRITE setColorList)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(sonavix::PlotAxis* Axis READ Axis CONSTANT)
public:
    explicit LevelDisplay(TSLWaterfall* w);
    // The level bar beside the image.
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    bool GrayScale() const { return gray_; }
    void setGrayScale(bool v);
    // The colours as TColor decimals separated by ","; for settings files.
    QString ColorList() const;
    void setColorList(const QString& s);
    int Width() const { return width_; }
    void setWidth(int v);
    PlotAxis* Axis() const { return axis_; }

    const QList<int>& Colors() const { return colors_; }
    void ClearColors();
    void AddColor(int tcolor);
    void setColors(const QList<int>& tcolors);
    // Current level range (lo < hi).
    void range(double& lo, double& hi) const { axis_->currentRange(lo, hi); }
    // Colour of a value within [lo, hi]; values outside take the end colours.
    QRgb rgb(double v, double lo, double hi) const;
    QColor ColorOf(double v) const;
    // Colours from low to high in 1024 steps.
    const std::vector<QRgb>& table() const;

private:

    PlotAxis* axis_;
    bool visible_ = true;
    bool gray_ = false;
    int width_ = 14;
    QList<int> colors_;
    mutable std::vector<QRgb> table_; // 1024 entries, low to high
    mutable bool table_valid_ = false;
};

class TSLWaterfall : public PlotWidget {
    Q_OBJECT
    Q_PROPERTY(sonavix::LevelDisplay* Levels READ Levels CONSTANT)
    Q_PROPERTY(bool Vertical READ Vertical WRITE setVertical)
    Q_PROPERTY(int RepaintInterval READ RepaintInterval WRITE setRepaintInterval)
public:
    explicit TSLWaterfall(QWidget* parent = nullptr);

    WaterfallXAxis* XAxis() const { return static_cast<WaterfallXAxis*>(xaxis_); }
    LevelDisplay* Levels() const { return levels_; }
    // Lines run up the screen (rows stacked from the bottom) instead of across it.
    bool Vertical() const { return vertical_; }
    void setVertical(bool v);
    // Milliseconds between repaints caused by new lines; 0 repaints at the next chance.
    int RepaintInterval() const { return refresh_ms_; }
    void setRepaintInterval(int ms);

    // Appends a line of n values (value 0 at the bottom of its column).
    void AddLine(const float* v, int n);
    void AddLine(const double* v, int n);
    void AddLine(const std::vector<float>& v) { AddLine(v.data(), int(v.size())); }
    void AddLine(const std::vector<double>& v) { AddLine(v.data(), int(v.size())); }
    // Appends a line without values (drawn as background).
    void AddEmptyLine() { AddLine(static_cast<const float*>(nullptr), 0); }
    void Clear();
    // Replaces all lines by a matrix (rows x cols, row-major): column c becomes line c, row r
    // its value r; the sample count becomes cols.
    void SetMatrix(const double* m, int rows, int cols);
    // The lines, oldest first; an empty line has no values.
    int LineCount() const { return count_; }
    const std::vector<float>& Line(int i) const;

    int samples() const { return capacity_; }
    void setSamples(int n);

    bool dataExtent(int axis_kind, double& lo, double& hi) const override;
    bool vertical() const override { return vertical_; }

protected:
    void paintData(QPainter& p, const PlotFrame& f) const override;
    int decorWidth(const QFontMetrics& fm) const override;
    void paintDecor(QPainter& p, const QRect& r) const override;
    bool hitTest(const PlotFrame& f, QPointF mouse, QPointF& at, QString& text,
                 int& color) const override;

private:
    struct LineStats {
        float lo = 0, hi = 0;
        bool valid = false; // computed
        bool any = false;   // the line has finite values
    };
    // What the cached cells were reduced for.
    struct CellKey {
        int cells = 0;
        double vlo = 0, vhi = 0; // value axis current range
        double hlo = 0, hhi = 0; // value axis home range
        int max_len = 0;
        bool operator==(const CellKey&) const = default;
    };
    template <class T> void add_line(const T* v, int n);
    int slot(int i) const { return (head_ + i) % capacity_; }
    void line_stats(int s) const;
    CellKey current_key(int cells) const;
    // Reduces the line of slot s (its values at src, default the slot's own) into its cells.
    void reduce(int s, const CellKey& k, const float* src = nullptr) const;
    // Copies values into slot s and reduces them while they are in the cache.
    void store(int s, const float* v, int n);
    void ensure_cells(const CellKey& k) const;
    int max_len() const { return len_count_.empty() ? 0 : len_count_.rbegin()->first; }
    void schedule_repaint();

    LevelDisplay* levels_;
    bool vertical_ = false;
    int refresh_ms_ = 0;
    QTimer refresh_timer_;
    int capacity_ = 1000;
    int head_ = 0;
    int count_ = 0;
    std::vector<std::vector<float>> lines_; // ring of capacity_ slots
    mutable std::vector<LineStats> stats_;
    std::map<int, int> len_count_; // line length -> number of stored lines of that length
    // Per slot, one value per pixel of the value axis: the value of largest magnitude among
    // the samples of that pixel (NaN: none).
    mutable std::vector<float> cells_;
    mutable std::vector<char> cell_valid_;
    mutable CellKey key_;
    // Per cell, the value indices it covers (i0 > i1: none), and the indices all cells cover.
    mutable std::vector<int> cell_i0_, cell_i1_;
    mutable int cover_lo_ = 0, cover_hi_ = -1;
    std::vector<float> scratch_;
    mutable int last_cells_ = 0; // value-axis pixels of the last paint
};

} // namespace sonavix
