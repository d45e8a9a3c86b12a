/*
 * Lays out and renders a plot, saves, copies or prints its picture, and handles the mouse on it.
 * Everything rests on frame(), which computes rectangles, ticks and value-to-pixel maps from a
 * size and the current settings; painting, hit tests and coordinate conversion each call it
 * afresh, so they agree without a stored layout. A left press picks a drag kind (button, cursor
 * line or zoom band), moves update it, and the release clicks the button or zooms. In the vertical
 * arrangement the x axis runs up the screen, so code that meets pixels swaps the axes.
 */
#include "platform/plot/plot_widget.h"
#include "platform/files/whole_file.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImageWriter>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolTip>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace sonavix {

namespace {
// These three holders are shared by all plots of the process. While one is empty the widget falls
// back on its own Qt dialog.
PictureFileChooser& file_chooser()
{
    static PictureFileChooser f;
    return f;
}
ImagePrinter& image_printer()
{
    static ImagePrinter f;
    return f;
}
PictureSaveFailed& save_failed()
{
    static PictureSaveFailed f;
    return f;
}

constexpr int margin = 4;
constexpr int button_size = 18;
constexpr int axis_button_size = 14;
constexpr int pick_px = 4; // how near the mouse must be to grab a cursor line
} // namespace

void set_picture_file_chooser(PictureFileChooser f)
{
    file_chooser() = std::move(f);
}

void set_picture_save_failed(PictureSaveFailed f)
{
    save_failed() = std::move(f);
}

void set_image_printer(ImagePrinter f)
{
    image_printer() = std::move(f);
}

PlotWidget::PlotWidget(QWidget* parent)
    : QWidget(parent), title_(new PlotTitle(this, QString())), legend_(new PlotLegend(this)),
      yaxis_(new PlotAxis(this, 1, -1, 1)), cursors_(new PlotCursors(this)),
      toolbar_(new PlotToolBar(this)), hitpoint_(new PlotHitPoint(this)), trails_(new PlotTrails(this))
{
    // Without tracking, moves would arrive only with a button held, and the hit point and trails
    // could not follow a free mouse.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so painting has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    PlotToolButtons* b = toolbar_->Buttons();
    b->Copy()->setAction([this] { copyPicture(); });
    b->Print()->setAction([this] { printPicture(); });
    b->Save()->setAction([this] { savePicture(); });
    // Choosing a mode also switches mouse zooming on; without that flag a press in the plot starts
    // no band.
    b->ZoomXY()->setAction([this] {
        mouse_zoom_ = true;
        zoom_mode_ = PlotEnums::zmXY;
    });
    b->ZoomMode()->setAction([this] { cycleZoomMode(); });
    b->ZoomIn()->setAction([this] { ZoomIn(); });
    b->ZoomOut()->setAction([this] { ZoomOut(); });
    b->PrevZoom()->setAction([this] { PrevZoom(); });
    b->NextZoom()->setAction([this] { NextZoom(); });
    b->ZoomOff()->setAction([this] { ZoomOff(); });
    // The history holds one entry from the start, so it is not empty before the first zoom.
    history_.push_back(ZoomState{false, 0, 1, false, 0, 1});
}

PlotWidget::~PlotWidget() = default;

void PlotWidget::setColor(int c)
{
    if (color_ == c)
        return;
    color_ = c;
    update();
}

void PlotWidget::setZoomColor(int c)
{
    zoom_color_ = c;
}

void PlotWidget::setKeepClear(const QRect& r)
{
    if (r == keep_clear_)
        return;
    keep_clear_ = r;
    update();
}

void PlotWidget::partChanged()
{
    update();
}

// Steps XY, X, Y and back to XY, switching mouse zooming on as well.
void PlotWidget::cycleZoomMode()
{
    mouse_zoom_ = true;
    zoom_mode_ = zoom_mode_ == PlotEnums::zmXY  ? PlotEnums::zmX
                 : zoom_mode_ == PlotEnums::zmX ? PlotEnums::zmY
                                                : PlotEnums::zmXY;
}

QFont PlotWidget::titleFont() const
{
    QFont f = font();
    if (!title_->FontName().isEmpty())
        f.setFamily(title_->FontName());
    if (title_->FontSize() > 0)
        f.setPointSize(title_->FontSize());
    f.setBold(title_->FontBold());
    return f;
}

void PlotWidget::legendEntries(QList<LegendEntry>& out) const
{
    if (!legend_->ShowCursors())
        return;
    for (int i = 0; i < cursors_->Count(); ++i) {
        const PlotCursor* c = (*cursors_)[i];
        if (c->Visible())
            out.push_back({c->Name(), c->Color()});
    }
}

// Default for plots without an extra column: a width of 0 makes frame() leave the decor rectangle
// null and reserve no room.
int PlotWidget::decorWidth(const QFontMetrics&) const
{
    return 0;
}

void PlotWidget::paintDecor(QPainter&, const QRect&) const {}

bool PlotWidget::hitTest(const PlotFrame&, QPointF, QPointF&, QString&, int&) const
{
    return false;
}

QString PlotWidget::valueText(const PlotAxis* a, double v) const
{
    // The step is rounded down to a power of ten: a view from 0 to 50 gives 0.05, whose logarithm
    // of about -1.3 floors to -2, so the step is 0.01. The range must not be empty, as the
    // logarithm needs a positive width.
    double lo, hi;
    a->currentRange(lo, hi);
    // A resolution of a thousandth of the view is enough for a read-out.
    const double step = std::pow(10.0, std::floor(std::log10((hi - lo) / 1000)));
    return a->formatValue(v, step);
}

void PlotWidget::setPlotAspect(double aspect)
{
    // Zero, negative, infinite and NaN all become 0, which means no fixed aspect. Mapping NaN here
    // also keeps the comparison below working, since NaN never equals itself.
    aspect = std::isfinite(aspect) && aspect > 0 ? aspect : 0;
    if (plot_aspect_ == aspect)
        return;
    plot_aspect_ = aspect;
    update();
}

// The order of the steps follows their dependencies: the bands above and below give the plot
// height, the height gives the vertical ticks, their labels give the width of the left column, and
// only then are the plot width, the maps and the horizontal ticks known. ha and va are the axes as
// they lie on the screen, whichever of x and y they are.
PlotFrame PlotWidget::frame(QSize size) const
{
    PlotFrame f;
    f.size = size;
    const int w = size.width(), h = size.height();
    const QFontMetrics fm(font());
    const PlotAxis* ha = vertical() ? yaxis_ : xaxis_;
    const PlotAxis* va = vertical() ? xaxis_ : yaxis_;

    // Tool bar row and title band.
    int tb_right = margin, tb_bottom = 0;
    if (toolbar_->Visible()) {
        // A plot narrower than its tool bar gets the buttons on further rows.
        int x = margin, y = toolbar_->Offset() + 2;
        for (PlotButton* b : toolbar_->Buttons()->all()) {
            if (!b->Visible())
                continue;
            // The first button of a row is placed even if it does not fit, so a very narrow plot
            // cannot wrap for ever. With a width of 60 the buttons go to x = 4 and 24; the third
            // would end at 62, past 56, and starts a new row.
            if (x > margin && x + button_size > w - margin) {
                x = margin;
                y += button_size + 2;
            }
            const QRect r(x, y, button_size, button_size);
            f.buttons.emplace_back(b, r);
            x += button_size + 2;
            tb_right = std::max(tb_right, x + 4);
            // Starting from 0 means a bar pushed above the edge takes no height: with an offset of
            // -30 the bottom is -11, and -8 loses to 0.
            tb_bottom = std::max(tb_bottom, r.bottom() + 3);
        }
    }
    int title_h = 0;
    if (title_->Visible() && !title_->Text().isEmpty())
        title_h = title_->AutoSize() ? QFontMetrics(titleFont()).height() + 4 : title_->Size();
    int band = std::max(title_h, tb_bottom);
    f.title = QRect(tb_right, 0, std::max(0, w - margin - tb_right), band);
    // Controls placed on the plot in the title band (a read-out in a corner) take their part
    // of it: the title gets the widest stretch between them.
    int below_controls = 0;
    if (title_h > 0) {
        std::vector<std::pair<int, int>> taken; // x ranges, inclusive
        for (QObject* o : children()) {
            auto* c = qobject_cast<QWidget*>(o);
            // isVisibleTo asks whether the control would show if the plot did, so a picture
            // rendered while the plot is hidden gets the same layout. Children that are not
            // widgets, such as the plot's parts, drop out at the cast.
            if (!c || c->isWindow() || !c->isVisibleTo(this) || c->width() <= 0 || c->height() <= 0)
                continue;
            const QRect g = c->geometry();
            if (g.top() >= band || g.bottom() < 0)
                continue;
            taken.emplace_back(g.left() - 2, g.right() + 2);
            below_controls = std::max(below_controls, g.bottom() + 2);
        }
        if (!taken.empty()) {
            // A sweep from left to right needs the ranges sorted. With a title band of 100 to 399
            // and a control taking 198 to 261, the free stretches are 100 to 197 and 262 to 399,
            // and the second, 138 wide, wins.
            std::sort(taken.begin(), taken.end());
            // best_to one less than best_from is an empty stretch, so the title ends up with width
            // 0 if the controls leave nothing.
            int from = f.title.left(), best_from = from, best_to = from - 1;
            auto offer = [&](int to) {
                if (to - from > best_to - best_from) {
                    best_from = from;
                    best_to = to;
                }
            };
            for (const auto& [l, r] : taken) {
                offer(std::min(l - 1, f.title.right()));
                // The maximum keeps the start from moving back when a wide control encloses the
                // next one.
                from = std::max(from, r + 1);
            }
            offer(f.title.right());
            f.title = QRect(best_from, 0, std::max(0, best_to - best_from + 1), band);
        }
    }
    // A title too long for the room beside the tool bar and those controls gets a row of its
    // own below them.
    if (title_h > 0 && (tb_bottom > 0 || below_controls > 0) &&
        textAdvance(titleFont(), title_->Text()) > f.title.width()) {
        const int row = std::max(tb_bottom, below_controls);
        f.title = QRect(margin, row, std::max(0, w - 2 * margin), title_h);
        band = row + title_h;
    }
    const int top = std::max(margin, band);

    // Right-hand columns: level bar, legend.
    int right = w - margin;
    const int decor_w = decorWidth(fm);
    if (decor_w > 0) {
        // The height is still unknown; it is filled in once the plot's own height has been
        // settled.
        f.decor = QRect(right - decor_w, top, decor_w, 0);
        right -= decor_w + margin;
    }
    QList<LegendEntry> entries;
    if (legend_->Visible())
        legendEntries(entries);
    if (!entries.isEmpty()) {
        int lw = 0;
        for (const auto& e : entries)
            lw = std::max(lw, fm.horizontalAdvance(e.name));
        lw += 22;
        f.legend = QRect(right - lw, top, lw, fm.height() * int(entries.size()) + 4);
        right -= lw + margin;
    }

    // Axis areas: the bottom one first (its height does not depend on the ticks).
    const int strip_h = std::max(ha->LabelVisible() && !ha->Label().isEmpty() ? fm.height() + 2 : 0,
                                 ha->ToolBar()->Visible() ? axis_button_size + 2 : 0);
    int hh = 0;
    if (ha->Visible())
        hh = ha->AutoSize() ? 5 + fm.height() + strip_h : ha->Size();
    const int bottom = h - margin - hh;
    // At least one pixel, here and for the width below, so that the map scales cannot become zero
    // in a tiny widget.
    int plot_h = std::max(1, bottom - top);

    // The ticks come before the left column because that column is as wide as the longest label.
    f.vticks = va->ticks(plot_h, fm.height() * 2.5, f.vstep);
    for (double v : f.vticks)
        f.vlabels.push_back(va->tickText(v, f.vstep));
    // The title and the axis tool bar share the strip, the title below the buttons; a title
    // longer than the room left there gets a column of its own beside them.
    const int vtitle_w = va->LabelVisible() && !va->Label().isEmpty() ? fm.height() + 2 : 0;
    const int vtools_w = va->ToolBar()->Visible() ? axis_button_size + 2 : 0;
    // The room is the height from below three button slots down to the bottom margin, including
    // the corner under the plot, which a long title may use.
    const bool vtitle_apart = vtitle_w > 0 && vtools_w > 0 &&
                              textAdvance(font(), va->Label()) > h - margin - (top + 3 * (axis_button_size + 1) + 2);
    const int strip_w = vtitle_apart ? vtitle_w + vtools_w : std::max(vtitle_w, vtools_w);
    int vw = 0;
    if (va->Visible()) {
        if (va->AutoSize()) {
            int lw = 0;
            for (const QString& s : f.vlabels)
                lw = std::max(lw, textAdvance(font(), s));
            vw = 5 + lw + 3 + strip_w;
        } else {
            vw = va->Size();
        }
    }
    int left = margin + vw;
    int plot_w = std::max(1, right - left);
    int top_at = top;
    // The aspect is width over height, and the surplus is split on both sides. A room of 400 by
    // 100 with aspect 2 keeps a width of 200 and moves left by 100; one too tall is shortened and
    // centred in the same way.
    if (plot_aspect_ > 0) {
        if (plot_w > plot_aspect_ * plot_h) {
            const int keep = std::max(1, int(std::lround(plot_aspect_ * plot_h)));
            left += (plot_w - keep) / 2;
            plot_w = keep;
        } else {
            const int keep = std::max(1, int(std::lround(plot_w / plot_aspect_)));
            top_at += (plot_h - keep) / 2;
            plot_h = keep;
        }
    }
    f.plot = QRect(left, top_at, plot_w, plot_h);
    // Both axis areas are placed from the final plot rectangle, so they stay attached to it after
    // the aspect has moved or shrunk it.
    f.haxis = QRect(left, top_at + plot_h, plot_w, hh);
    f.vaxis = QRect(left - vw, top_at, vw, plot_h);
    if (!f.decor.isNull())
        f.decor.setHeight(plot_h);

    // Axis maps.
    double lo, hi;
    AxisMap hm, vm;
    ha->currentRange(lo, hi);
    hm.lo = lo;
    hm.hi = hi;
    // A pixel is offset plus scale times value. With left 50, width 200 and a range of 0 to 10 the
    // scale is 20 and the offset 50, so 10 lands on 250; reversed, the scale is -20 and the offset
    // 250, which puts 0 at the right edge. The range must not be empty, as its width is the
    // divisor.
    hm.scale = (ha->Reversed() ? -1 : 1) * plot_w / (hi - lo);
    hm.offset = ha->Reversed() ? left + plot_w - hm.scale * lo : left - hm.scale * lo;
    va->currentRange(lo, hi);
    vm.lo = lo;
    vm.hi = hi;
    // Screen y grows downwards, so here the normal direction has the negative scale and the low
    // end sits at the bottom.
    vm.scale = (va->Reversed() ? 1 : -1) * plot_h / (hi - lo);
    vm.offset = va->Reversed() ? top_at - vm.scale * lo : top_at + plot_h - vm.scale * lo;
    // From here on the maps go by axis, not by screen direction: mx takes x values even where it
    // yields a vertical pixel position.
    f.mx = vertical() ? vm : hm;
    f.my = vertical() ? hm : vm;

    // The spacing is wide enough for a typical label plus a gap and at least 60 pixels, so
    // neighbouring labels do not run together.
    f.hticks = ha->ticks(plot_w, std::max(60, textAdvance(font(), QStringLiteral("-0.0000")) + 16), f.hstep);
    for (double v : f.hticks)
        f.hlabels.push_back(ha->tickText(v, f.hstep));

    // Axis tool bars: at the right end of the bottom strip, at the top of the left strip.
    const int hbar_left = f.haxis.right() - 3 * (axis_button_size + 1);
    const bool hbar = ha->Visible() && ha->ToolBar()->Visible();
    if (hbar) {
        int x = hbar_left;
        const int y = f.haxis.bottom() - axis_button_size;
        for (PlotButton* b : ha->ToolBar()->Buttons()->all()) {
            if (b->Visible())
                f.buttons.emplace_back(b, QRect(x, y, axis_button_size, axis_button_size));
            x += axis_button_size + 1;
        }
    }
    const int vbar_bottom = f.vaxis.top() + 3 * (axis_button_size + 1);
    const bool vbar = va->Visible() && va->ToolBar()->Visible();
    if (vbar) {
        int y = f.vaxis.top();
        for (PlotButton* b : va->ToolBar()->Buttons()->all()) {
            // With a title column of its own the buttons move right by its width, since the title
            // keeps the left edge.
            if (b->Visible())
                f.buttons.emplace_back(b, QRect(f.vaxis.left() + (vtitle_apart ? vtitle_w : 0), y, axis_button_size, axis_button_size));
            y += axis_button_size + 1;
        }
    }

    // Axis titles, centred beside the plot in the room the axis tool bars leave; a title too
    // long for it takes the corner left of (below) the plot as well.
    if (ha->Visible() && ha->LabelVisible() && !ha->Label().isEmpty()) {
        const int tw = textAdvance(font(), ha->Label());
        int lo = f.plot.left();
        const int hi = hbar ? hbar_left - 2 : f.plot.right() + 1;
        // Only a title that does not fit is extended to the margin. If even that is too short it
        // starts at lo and runs past the far end; otherwise it is centred, so 60 pixels between 50
        // and 250 start at 120.
        if (tw > hi - lo)
            lo = margin;
        const int x = tw <= hi - lo ? lo + (hi - lo - tw) / 2 : lo;
        f.hlabel = QRect(x, f.plot.bottom() + 5 + fm.height(), tw, fm.height() + 2);
    }
    if (va->Visible() && va->LabelVisible() && !va->Label().isEmpty()) {
        const int tw = textAdvance(font(), va->Label());
        const int lo = vbar && !vtitle_apart ? vbar_bottom + 2 : f.plot.top();
        int hi = f.plot.bottom() + 1;
        if (tw > hi - lo)
            hi = h - margin;
        const int y = tw <= hi - lo ? lo + (hi - lo - tw) / 2 : lo;
        // The text runs upwards, so its advance is the height of the rectangle and the font height
        // its width.
        f.vlabel = QRect(f.vaxis.left(), y, fm.height() + 2, tw); // drawn upwards
    }

    // Cursor names beside their lines; one that a control over the plot would hide goes below it.
    for (int i = 0; i < cursors_->Count(); ++i) {
        const PlotCursor* c = (*cursors_)[i];
        if (!c->Visible() || c->Name().isEmpty())
            continue;
        // A cursor with both lines counts as xl and yl; its name then goes with the x line.
        const bool xl = c->Kind() != PlotEnums::ckHorizontalLine;
        const bool yl = c->Kind() != PlotEnums::ckVerticalLine;
        const double ax = f.mx.px(c->X()), ay = f.my.px(c->Y());
        const int tw = fm.horizontalAdvance(c->Name());
        // Names of neighbouring cursors go on staggered rows so they do not cover each other.
        const double row = (i % 3) * fm.height();
        const QRectF plot(f.plot);
        // A line across the screen (at y) or up it (at x); its name only while it is in view,
        // beside it and inside the plot.
        const bool across = vertical() ? xl : (yl && !xl);
        const double at_line = xl ? ax : ay;
        // The slack past the edges keeps the name when rounding puts a line at the end of the
        // range just outside the plot rectangle.
        if (across ? (at_line < plot.top() - 0.5 || at_line > plot.bottom() + 1.5)
                   : (at_line < plot.left() - 0.5 || at_line > plot.right() + 1.5))
            continue;
        QPointF at; // base line
        if (across) {
            at = QPointF(plot.right() - tw - 3, at_line - 3);
            // Without room above the line the name moves below it, so it is not cut off at the top
            // of the plot.
            if (at.y() - fm.ascent() < plot.top())
                at.setY(at_line + fm.ascent() + 3);
        } else {
            at = QPointF(at_line + 3, plot.top() + fm.ascent() + 1 + row);
            // Near the right edge the name flips to the left of its line, but not beyond the left
            // edge of the plot.
            if (at.x() + tw > plot.right())
                at.setX(std::max(plot.left() + 1, at_line - 3 - tw));
        }
        QRect r(int(std::floor(at.x())), int(std::floor(at.y())) - fm.ascent(), tw, fm.height());
        // The stagger is added again, so several names pushed below the same control still take
        // different rows.
        if (!keep_clear_.isEmpty() && r.intersects(keep_clear_))
            r.moveTop(keep_clear_.bottom() + 2 + int(row));
        // The cursor's index is stored with the rectangle because skipped cursors make the two
        // lists differ in length.
        f.names.emplace_back(i, r);
    }
    return f;
}

QRect PlotWidget::PlotRect() const
{
    return frame(size()).plot;
}

// The result is always (x value, y value). In the vertical arrangement the x value therefore comes
// from the screen's y. Each call lays out the whole frame, so a caller with many points is better
// off using the maps of one frame.
QPointF PlotWidget::PixelToValue(double px, double py) const
{
    const PlotFrame f = frame(size());
    if (vertical())
        return {f.mx.value(py), f.my.value(px)};
    return {f.mx.value(px), f.my.value(py)};
}

QPointF PlotWidget::ValueToPixel(double x, double y) const
{
    const PlotFrame f = frame(size());
    if (vertical())
        return {f.my.px(y), f.mx.px(x)};
    return {f.mx.px(x), f.my.px(y)};
}

void PlotWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const PlotFrame f = frame(size());
    paintFrame(p, f, true);
    // A longer title or another axis moved the plot area: controls placed over it follow,
    // after this paint.
    if (f.plot != last_plot_) {
        // Stored before the signal is queued, so each change is announced once and repaints with
        // the same plot area stay quiet.
        last_plot_ = f.plot;
        QMetaObject::invokeMethod(this, &PlotWidget::LayoutChanged, Qt::QueuedConnection);
    }
}

void PlotWidget::RenderTo(QImage& image) const
{
    if (image.isNull())
        return;
    QPainter p(&image);
    paintAll(p, image.size(), false);
}

QImage PlotWidget::RenderImage() const
{
    // A widget of zero size still yields a one-pixel image, as a painter cannot open on a null
    // one.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    RenderTo(img);
    return img;
}

bool PlotWidget::SaveToFile(const QString& file_name, QString* why) const
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (file_name.isEmpty())
        return fail(QStringLiteral("no file name"));
    QString name = file_name;
    QString suffix = QFileInfo(name).suffix().toLower();
    // "scope" is saved as scope.png and "scope.JPEG" is written as jpg, while an unknown suffix is
    // refused before any file is opened.
    if (suffix.isEmpty()) {
        name += QStringLiteral(".png");
        suffix = QStringLiteral("png");
    }
    QByteArray format = suffix == QLatin1String("jpeg") ? QByteArray("jpg") : suffix.toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        return fail(QStringLiteral("no picture format for .") + suffix);
    // Drops the alpha channel, so the file does not depend on how its format treats transparency.
    QImage img = RenderImage().convertToFormat(QImage::Format_RGB32);
    sonavix::WholeFile file(name);
    if (!file.open())
        return fail(file.why());
    QImageWriter writer(&file.device(), format);
    // Cleared first so that a value found after a failure is not left over from an earlier call,
    // and copied at once below because later calls may overwrite it.
    errno = 0;
    if (!writer.write(img)) {
        const int err = errno;
        // The picture writer keeps no reason of the system's: that is the failed write's errno.
        QString reason = file.device().errorString();
        if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
            reason = err ? QString::fromLocal8Bit(std::strerror(err)) : writer.errorString();
        file.cancel();
        return fail(reason);
    }
    // A successful write is not yet a saved picture: only the commit decides, and its failure is
    // reported like the others.
    if (!file.commit())
        return fail(file.why());
    return true;
}

void PlotWidget::copyPicture()
{
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setImage(RenderImage());
}

void PlotWidget::printPicture()
{
    const QImage img = RenderImage();
    // An installed printer takes over completely, so the print dialog is not shown.
    if (image_printer()) {
        image_printer()(this, img);
        return;
    }
    QPrinter printer;
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QPainter p(&printer);
    const QRect page = p.viewport();
    // The picture fills the page in one direction and keeps its shape: 800 by 600 on a page of
    // 4000 by 6000 becomes 4000 by 3000, placed at the top left.
    const QSize s = img.size().scaled(page.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(page.topLeft(), s), img);
}

void PlotWidget::savePicture()
{
    const QString proposed = (title_->Text().isEmpty() ? QStringLiteral("picture") : title_->Text()) +
                             QStringLiteral(".png");
    QString name;
    if (file_chooser())
        name = file_chooser()(this, proposed);
    else
        name = QFileDialog::getSaveFileName(this, QStringLiteral("Save picture"), proposed,
                                            QStringLiteral("PNG (*.png);;Bitmap (*.bmp);;JPEG (*.jpg)"));
    // No name means the user cancelled, which is not reported as a failure.
    if (name.isEmpty())
        return;
    QString why;
    if (SaveToFile(name, &why))
        return;
    const QString text = sonavix::not_saved_text(QStringLiteral("picture"), name, why);
    if (save_failed())
        save_failed()(this, text);
    else
        QMessageBox::warning(this, QStringLiteral("Save picture"), text);
}

// ---- mouse ----

ShiftState PlotWidget::shiftOf(const QMouseEvent* e, bool dbl) const
{
    ShiftState s;
    const auto m = e->modifiers();
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    // buttons() leaves out the button that a release event is about, so button() is added to cover
    // it.
    const auto b = e->buttons() | e->button();
    if (b & Qt::LeftButton)
        s |= ssLeft;
    if (b & Qt::RightButton)
        s |= ssRight;
    if (b & Qt::MiddleButton)
        s |= ssMiddle;
    if (dbl)
        s |= ssDouble;
    return s;
}

PlotButton* PlotWidget::buttonAt(const PlotFrame& f, QPoint pos) const
{
    // Works on the rectangles frame() has listed; a hidden button has none and cannot be hit.
    for (const auto& [b, r] : f.buttons) {
        if (r.contains(pos))
            return b;
    }
    return nullptr;
}

// Returns the cursor's index, or -1, and sets lines to 1 for its x line, 2 for its y line and 3
// where both are near, so a crossing can be dragged in both directions.
int PlotWidget::cursorAt(const PlotFrame& f, QPointF pos, int& lines) const
{
    // Along the screen: the x line of a cursor lies across the x axis' direction.
    const double along_x = vertical() ? pos.y() : pos.x();
    const double along_y = vertical() ? pos.x() : pos.y();
    // Searched from the end, so of two cursors in reach the later one is taken, even if the other
    // is nearer.
    for (int i = cursors_->Count() - 1; i >= 0; --i) {
        const PlotCursor* c = (*cursors_)[i];
        if (!c->Visible())
            continue;
        lines = 0;
        if (c->Kind() != PlotEnums::ckHorizontalLine && std::abs(f.mx.px(c->X()) - along_x) <= pick_px)
            lines |= 1;
        if (c->Kind() != PlotEnums::ckVerticalLine && std::abs(f.my.px(c->Y()) - along_y) <= pick_px)
            lines |= 2;
        if (lines)
            return i;
    }
    return -1;
}

void PlotWidget::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    mouse_ = pos;
    const PlotFrame f = frame(size());
    if (e->button() == Qt::LeftButton) {
        // A press on a button ends here: listeners of MouseDown do not hear of it, and nothing
        // beneath the button is grabbed.
        if (PlotButton* b = buttonAt(f, pos)) {
            pressed_button_ = b;
            drag_ = Drag::button;
            return;
        }
    }
    emit MouseDown(e->button(), shiftOf(e, false), pos.x(), pos.y());
    // The area is widened by the grab distance so that a line on the plot's edge can be caught
    // from just outside. Cursor lines come before the band, which has to start inside the plot.
    if (e->button() == Qt::LeftButton && f.plot.adjusted(-pick_px, -pick_px, pick_px, pick_px).contains(pos)) {
        int lines = 0;
        const int c = cursorAt(f, pos, lines);
        if (c >= 0) {
            drag_ = Drag::cursor;
            drag_cursor_ = c;
            drag_lines_ = lines;
        } else if (mouse_zoom_ && f.plot.contains(pos)) {
            drag_ = Drag::band;
            band_from_ = band_to_ = pos;
        }
    } else if (e->button() == Qt::MiddleButton) {
        ZoomOff();
    }
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so it starts
// neither a drag nor a button press.
void PlotWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    mouse_ = pos;
    if (buttonAt(frame(size()), pos))
        return;
    drag_ = Drag::none;
    emit MouseDown(e->button(), shiftOf(e, true), pos.x(), pos.y());
}

void PlotWidget::mouseMoveEvent(QMouseEvent* e)
{
    mouse_ = e->position().toPoint();
    mouse_inside_ = true;
    if (drag_ == Drag::cursor) {
        PlotCursor* c = (*cursors_)[drag_cursor_];
        // The index dates from the press, so the cursor is looked up on every move and a null one
        // is skipped.
        if (!c)
            return;
        const QPointF v = PixelToValue(mouse_.x(), mouse_.y());
        if (drag_lines_ & 1)
            c->setX(v.x());
        if (drag_lines_ & 2)
            c->setY(v.y());
        // Sent after both coordinates are set, so a listener reads the finished position.
        emit cursors_->PositionChange(drag_cursor_);
        return;
    }
    if (drag_ == Drag::band) {
        band_to_ = mouse_;
        update();
        return;
    }
    // A free move repaints only if something drawn follows the mouse; otherwise it costs nothing.
    if (hitpoint_->Visible() || trails_->Visible())
        update();
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // The drag state is cleared before anything else runs, because a click may open a dialog whose
    // event loop brings new mouse events to this widget.
    const Drag d = drag_;
    drag_ = Drag::none;
    if (d == Drag::button) {
        PlotButton* b = pressed_button_;
        pressed_button_ = nullptr;
        // The click counts only if the mouse is released over the button it pressed; sliding off
        // cancels it.
        if (b && buttonAt(frame(size()), e->position().toPoint()) == b)
            b->click();
        return;
    }
    if (d != Drag::band)
        return;
    band_to_ = e->position().toPoint();
    // Repaints even if the band turns out too short, so that its outline disappears.
    update();
    // Normalised so that a drag to the left or upwards works too. Both end pixels count: dragging
    // from 100 to 103 gives a width of 4, just enough for the test below.
    const QRect r = QRect(band_from_, band_to_).normalized();
    // An axis left out by the mode is neither zoomed nor tested, so in X mode the band may be
    // flat.
    const bool zx = zoom_mode_ != PlotEnums::zmY, zy = zoom_mode_ != PlotEnums::zmX;
    // The band must be a few pixels long in every direction it zooms.
    const bool sx = (vertical() ? r.height() : r.width()) > 3;
    const bool sy = (vertical() ? r.width() : r.height()) > 3;
    if ((zx && !sx) || (zy && !sy))
        return;
    // Both corners are converted before either axis changes, since a zoom alters the maps and may
    // move the plot. The ends can come in falling order: on an upright axis that is not reversed,
    // the top corner has the larger value.
    const QPointF a = PixelToValue(r.left(), r.top()), b = PixelToValue(r.right(), r.bottom());
    // Both axes are zoomed inside one zoomAction call, as a single step.
    zoomAction([&] {
        if (zx)
            xaxis_->ZoomTo(a.x(), b.x());
        if (zy)
            yaxis_->ZoomTo(a.y(), b.y());
    });
}

void PlotWidget::leaveEvent(QEvent* e)
{
    mouse_inside_ = false;
    // Repaints so that whatever depends on the mouse being inside can go.
    update();
    QWidget::leaveEvent(e);
}

bool PlotWidget::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        if (PlotButton* b = buttonAt(frame(size()), he->pos())) {
            QToolTip::showText(he->globalPos(), b->caption(), this);
            return true;
        }
        // Away from the buttons an old tip is hidden and the event is marked ignored, while
        // returning true keeps QWidget from handling it again.
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

} // namespace sonavix
