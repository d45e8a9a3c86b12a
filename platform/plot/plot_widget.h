#pragma once
// The common part of the scope and the waterfall: title, axes, cursors, legend, tool bars,
// zoom with history, mouse handling, conversion between pixels and axis values, rendering into
// an image and saving it as a picture.
#include "platform/flatpanel/vcl_control.h"
#include "platform/plot/plot_axis.h"
#include "platform/plot/plot_items.h"
#include "platform/plot/plot_toolbar.h"
#include "platform/plot/scope_channel.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QStaticText>
#include <QWidget>
#include <functional>
#include <vector>

namespace sonavix {

// Where everything lies for one widget size, with the axis maps of that layout.
struct PlotFrame {
    QSize size;
    QRect plot;   // the data area
    QRect title;  // title band
    QRect legend; // legend column (empty when hidden)
    QRect decor;  // right-hand decoration (the waterfall's level bar)
    QRect haxis;  // area below the plot (ticks, label, axis tool bar)
    QRect vaxis;  // area left of the plot
    AxisMap mx, my; // x axis values and y axis values to pixels (screen x resp. y; swapped
                    // when the plot is drawn vertically)
    std::vector<double> hticks, vticks;
    double hstep = 1, vstep = 1;
    QStringList hlabels, vlabels;
    QRect hlabel; // the title of the axis below the plot
    QRect vlabel; // the title of the axis left of the plot, drawn upwards in this box
    std::vector<std::pair<PlotButton*, QRect>> buttons;
    std::vector<std::pair<int, QRect>> names; // cursor index, where its name is drawn
};

struct LegendEntry {
    QString name;
    int color;
};

// Replaceable user dialogs of the tool bar's own Save and Print actions (tests put in scripted
// answers; the program keeps the Qt dialogs).
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
using ImagePrinter = std::function<void(QWidget* parent, const QImage& image)>;
void set_picture_file_chooser(PictureFileChooser f); // empty: the Qt file dialog
// Tells the user that the Save action's picture was not saved (text: what, where and why).
using PictureSaveFailed = std::function<void(QWidget* parent, const QString& text)>;
void set_picture_save_failed(PictureSaveFailed f);  // empty: a Qt warning box
void set_image_printer(ImagePrinter f);              // empty: the Qt print dialog

class PlotWidget : public QWidget {
    Q_OBJECT
    // Place, size and visibility like every control; a plot holds no controls.
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int ZoomColor READ ZoomColor WRITE setZoomColor)
    Q_PROPERTY(bool MouseZoom READ MouseZoom WRITE setMouseZoom)
    Q_PROPERTY(sonavix::PlotEnums::ZoomMode ZoomMode READ ZoomMode WRITE setZoomMode)
    Q_PROPERTY(sonavix::PlotTitle* Title READ Title CONSTANT)
    Q_PROPERTY(sonavix::PlotLegend* Legend READ Legend CONSTANT)
    Q_PROPERTY(sonavix::PlotAxis* XAxis READ XAxis CONSTANT)
    Q_PROPERTY(sonavix::PlotAxis* YAxis READ YAxis CONSTANT)
    Q_PROPERTY(sonavix::PlotCursors* Cursors READ Cursors CONSTANT)
    Q_PROPERTY(sonavix::PlotToolBar* ToolBar READ ToolBar CONSTANT)
    Q_PROPERTY(sonavix::PlotHitPoint* HitPoint READ HitPoint CONSTANT)
    Q_PROPERTY(sonavix::PlotTrails* Trails READ Trails CONSTANT)
public:
    ~PlotWidget() override;

    // Background of the widget and the data area.
    int Color() const { return color_; }
    void setColor(int c);
    // Colour of the rubber band.
    int ZoomColor() const { return zoom_color_; }
    void setZoomColor(int c);
    // Rubber-band zoom with the left mouse button.
    bool MouseZoom() const { return mouse_zoom_; }
    void setMouseZoom(bool on) { mouse_zoom_ = on; }
    // Width / height of the data area, which then lies centred in the room the plot leaves it
    // (images that must not be stretched); 0: the data area takes all the room.
    double PlotAspect() const { return plot_aspect_; }
    void setPlotAspect(double aspect);
    PlotEnums::ZoomMode ZoomMode() const { return zoom_mode_; }
    void setZoomMode(PlotEnums::ZoomMode m) { zoom_mode_ = m; }

    PlotTitle* Title() const { return title_; }
    PlotLegend* Legend() const { return legend_; }
    PlotAxis* XAxis() const { return xaxis_; }
    PlotAxis* YAxis() const { return yaxis_; }
    PlotCursors* Cursors() const { return cursors_; }
    PlotToolBar* ToolBar() const { return toolbar_; }
    PlotHitPoint* HitPoint() const { return hitpoint_; }
    PlotTrails* Trails() const { return trails_; }

    // Zoom of both axes; each call is one step of the history and fires ZoomChanged.
    void ZoomTo(double x1, double x2, double y1, double y2);
    void ZoomIn();
    void ZoomOut();
    void ZoomOff();
    void PrevZoom();
    void NextZoom();
    bool CanPrevZoom() const { return hist_pos_ > 0; }
    bool CanNextZoom() const { return hist_pos_ + 1 < int(history_.size()); }

    // Pixel position in the widget <-> axis values (x axis value, y axis value).
    QPointF PixelToValue(double px, double py) const;
    QPointF ValueToPixel(double x, double y) const;
    QRect PlotRect() const;
    PlotFrame frame(QSize size) const;

    // Paints the plot as the screen shows it (without mouse feedback) into the image.
    void RenderTo(QImage& image) const;
    QImage RenderImage() const;
    // Saves the picture whole or not at all (an older file of that name stays as it was); the
    // format follows the extension (png, bmp, jpg; none: png is added). On failure *why holds
    // the reason.
    bool SaveToFile(const QString& file_name, QString* why = nullptr) const;
    // Asks for a repaint; repaints requested before the next one are merged.
    void Refresh() { update(); }
    // A part of the widget that a control lying over the plot takes: cursor names keep clear
    // of it. Empty: none.
    void setKeepClear(const QRect& r);
    QRect KeepClear() const { return keep_clear_; }

    // Called by the parts when they change.
    virtual void partChanged();
    // Zoom step: runs f, records the new ranges in the history, fires ZoomChanged.
    void zoomAction(const std::function<void()>& f);
    // Data extent of an axis kind (0 x, 1 y, 2 level); false when there is none.
    virtual bool dataExtent(int axis_kind, double& lo, double& hi) const = 0;
    // True when the x axis runs up the screen and the y axis across it.
    virtual bool vertical() const { return false; }

signals:
    void ZoomChanged();
    // The plot area moved within the widget for another reason than a resize (title, axes,
    // tool bar); sent after the paint that found it.
    void LayoutChanged();
    // Every mouse press; shift holds ssDouble for the press of a double click.
    void MouseDown(Qt::MouseButton button, sonavix::ShiftState shift, int x, int y);

protected:
    explicit PlotWidget(QWidget* parent);
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

    // Painting hooks of the scope and the waterfall.
    virtual void paintData(QPainter& p, const PlotFrame& f) const = 0;
    virtual void legendEntries(QList<LegendEntry>& out) const;
    virtual int decorWidth(const QFontMetrics& fm) const;
    virtual void paintDecor(QPainter& p, const QRect& r) const;
    // Nearest data point to the mouse: position in pixels, its text and its colour.
    virtual bool hitTest(const PlotFrame& f, QPointF mouse, QPointF& at, QString& text,
                         int& color) const;

    void paintAll(QPainter& p, QSize size, bool screen) const;
    void paintFrame(QPainter& p, const PlotFrame& f, bool screen) const;
    void paintCursors(QPainter& p, const PlotFrame& f) const;
    QString valueText(const PlotAxis* a, double v) const;
    void drawTextCached(QPainter& p, const QRect& r, int flags, const QString& text) const;
    int textAdvance(const QFont& font, const QString& text) const;

    PlotAxis* xaxis_ = nullptr;

private:
    struct ZoomState {
        bool xz;
        double xlo, xhi;
        bool yz;
        double ylo, yhi;
    };
    ZoomState zoom_state() const;
    void apply_zoom_state(const ZoomState& s);
    void paintAxes(QPainter& p, const PlotFrame& f) const;
    void paintGrid(QPainter& p, const PlotFrame& f) const;
    void paintTitle(QPainter& p, const PlotFrame& f) const;
    void paintLegend(QPainter& p, const PlotFrame& f) const;
    void paintButtons(QPainter& p, const PlotFrame& f) const;
    void paintMouseFeedback(QPainter& p, const PlotFrame& f) const;
    QFont titleFont() const;
    PlotButton* buttonAt(const PlotFrame& f, QPoint pos) const;
    int cursorAt(const PlotFrame& f, QPointF pos, int& lines) const;
    void copyPicture();
    void printPicture();
    void savePicture();
    void cycleZoomMode();
    ShiftState shiftOf(const QMouseEvent* e, bool dbl) const;

    int color_ = clWhite;
    int zoom_color_ = clBlack;
    bool mouse_zoom_ = true;
    double plot_aspect_ = 0;
    PlotEnums::ZoomMode zoom_mode_ = PlotEnums::zmXY;
    PlotTitle* title_;
    PlotLegend* legend_;
    PlotAxis* yaxis_;
    PlotCursors* cursors_;
    PlotToolBar* toolbar_;
    PlotHitPoint* hitpoint_;
    PlotTrails* trails_;
    std::vector<ZoomState> history_;
    int hist_pos_ = 0;
    QRect keep_clear_;
    QRect last_plot_; // the plot area of the last paint
    int zoom_depth_ = 0; // nested zoom actions count as one step

    enum class Drag { none, cursor, band, button };
    Drag drag_ = Drag::none;
    int drag_cursor_ = -1;
    int drag_lines_ = 0; // 1 vertical line, 2 horizontal line, 3 both
    QPoint band_from_, band_to_;
    PlotButton* pressed_button_ = nullptr;
    QPoint mouse_;
    bool mouse_inside_ = false;
    mutable QHash<QString, QPixmap> button_pictures_; // drawn tool-bar buttons, by look
    mutable std::vector<std::pair<QFont, QHash<QString, QStaticText>>> text_caches_; // laid-out texts by font
    mutable std::vector<std::pair<QFont, QHash<QString, int>>> advance_caches_;      // text widths by font
};

} // namespace sonavix
